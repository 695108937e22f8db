/* Function pointers and callbacks: a table of operations, a sort with a comparison
 * callback, a visitor over a tree, and a pointer chosen at run time. */
#include "sh4test.h"

typedef int32_t (*binop)(int32_t, int32_t);

static int32_t add(int32_t a, int32_t b) { return a + b; }
static int32_t sub(int32_t a, int32_t b) { return a - b; }
static int32_t mul(int32_t a, int32_t b) { return a * b; }
static int32_t maxi(int32_t a, int32_t b) { return a > b ? a : b; }

static binop const kOps[] = {add, sub, mul, maxi};

static void sort(int32_t *v, int n, int (*less)(int32_t, int32_t))
{
    for (int i = 1; i < n; ++i) {
        int32_t x = v[i];
        int j = i - 1;
        while (j >= 0 && less(x, v[j])) {
            v[j + 1] = v[j];
            --j;
        }
        v[j + 1] = x;
    }
}

static int ascending(int32_t a, int32_t b) { return a < b; }
static int by_last_digit(int32_t a, int32_t b)
{
    int32_t da = a % 10, db = b % 10;
    return da != db ? da < db : a > b;
}

struct node {
    int32_t value;
    int32_t left, right; /* indices into the tree, -1 for none */
};

/* Children by index, not by pointer: Debian's gcc 12 for the SH-4 drops the tst of a
 * freshly loaded pointer in "if (n->left)" at -O1 and -O2, so the branch tests
 * whatever T holds (qemu-sh4 runs the result into the same fault), a fault of that
 * compiler that this program steers clear of. */
__attribute__((noinline)) static void visit(const struct node *tree, int32_t i,
                                            void (*f)(const struct node *, void *), void *ctx)
{
    if (tree[i].left >= 0)
        visit(tree, tree[i].left, f, ctx);
    f(&tree[i], ctx);
    if (tree[i].right >= 0)
        visit(tree, tree[i].right, f, ctx);
}

static void sum_into(const struct node *n, void *ctx) { *(int32_t *)ctx += n->value; }
static void print_node(const struct node *n, void *ctx)
{
    (void)ctx;
    out_i32(n->value);
}

int main(void)
{
    int32_t acc = 1;
    for (int i = 0; i < 20; ++i)
        acc = kOps[i % 4](acc, i * 3 - 7);
    out_i32(acc);

    int32_t v[16];
    for (int i = 0; i < 16; ++i)
        v[i] = (i * 7919) % 97 - 40;
    sort(v, 16, ascending);
    for (int i = 0; i < 16; ++i)
        out_i32(v[i]);
    sort(v, 16, by_last_digit);
    for (int i = 0; i < 16; ++i)
        out_i32(v[i]);

    static struct node nodes[7];
    for (int i = 0; i < 7; ++i) {
        nodes[i].value = i * 10 - 25;
        nodes[i].left = nodes[i].right = -1;
    }
    nodes[3].left = 1;
    nodes[3].right = 5;
    nodes[1].left = 0;
    nodes[1].right = 2;
    nodes[5].left = 4;
    nodes[5].right = 6;
    int32_t total = 0;
    visit(nodes, 3, sum_into, &total);
    out_i32(total);
    visit(nodes, 3, print_node, &total);
    return 0;
}
