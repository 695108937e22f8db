// What the Windows job object's kill-on-close gives, on the host port: a run's process
// tree does not outlive this program, however it ends.
//
// One small watcher per program is forked before the first run. It holds one end of a
// socket pair; the program holds the other, close-on-exec, so no child inherits it. The
// runner tells the watcher of every run's child when it starts and again when the run is
// over. When the program dies (SIGKILL, a crash, or an exit while a run goes on) the
// kernel closes its end, and the watcher ends the trees of the runs still open.
//
// By then a tree has lost its parent: the run's child went to the next subreaper or
// init, and so will anything orphaned later, so the tree is no longer found below the
// program. The watcher takes it from /proc by the child's process group (whose number
// stays taken while anything is in it) and by parent links from the child (checked by
// start time), stops every member it finds with SIGSTOP until a pass finds no one new (a
// stopped process starts nothing), and then sends SIGKILL to all of them and to their
// groups.
//
// The watcher is started through a second fork whose parent leaves at once, before the
// program becomes a subreaper: it goes to init, never shows among the program's
// children, and needs no reaping. It sits in a session of its own, so a signal to the
// program's group or terminal (Ctrl-C, a hang-up) does not end it with the program.
#pragma once

#include <sys/types.h>

namespace vk {

// Starts the watcher, once per program; before the program becomes a subreaper.
void start_tree_watcher();

// Tells the watcher about one run's child, a process in a group of its own, for the
// length of a scope: from its start until the runner has ended and reaped its tree.
class TreeGuard {
  public:
    explicit TreeGuard(pid_t root);
    ~TreeGuard();
    TreeGuard(const TreeGuard&) = delete;
    TreeGuard& operator=(const TreeGuard&) = delete;

  private:
    pid_t root_;
    bool told_ = false;
};

} // namespace vk
