! Analysis fixture: jump tables in the shapes the recompiler recognises by itself
! (MOVA right before the table load), a JMP table found through a pool constant,
! an unbounded table, and a BRAF stub table that only a configured entry describes.
! main calls each with every index and prints the results. The at_ labels mark
! instructions for the tests; they are no function entries.

	.text

! r4 = 0..4: BRAF over halfword offsets, bound by cmp/hs against 5.
	.global	braf_table
	.type	braf_table, @function
	.align	2
braf_table:
	mov	#5, r3
	cmp/hs	r3, r4
	bt	.Lbt_def
	shll	r4
	mova	.Lbt_tab, r0
	mov.w	@(r0,r4), r2
	.global	at_braf_table
at_braf_table:
	braf	r2
	nop
.Lbt_base:
	.align	2
.Lbt_tab:
	.word	.Lbt_c0 - .Lbt_base, .Lbt_c1 - .Lbt_base, .Lbt_c2 - .Lbt_base
	.word	.Lbt_c3 - .Lbt_base, .Lbt_c4 - .Lbt_base
.Lbt_c0:
	rts
	mov	#10, r0
.Lbt_c1:
	rts
	mov	#11, r0
.Lbt_c2:
	mov	#12, r0
	rts
	add	r4, r0
.Lbt_c3:
	rts
	mov	#13, r0
.Lbt_c4:
	rts
	mov	#14, r0
.Lbt_def:
	rts
	mov	#-1, r0
	.size	braf_table, .-braf_table

! r4 = 0..3: JMP over absolute addresses, bound by cmp/hi against 3.
	.global	jmp_table
	.type	jmp_table, @function
	.align	2
jmp_table:
	mov	#3, r1
	cmp/hi	r1, r4
	bt	.Ljt_def
	shll2	r4
	mova	.Ljt_tab, r0
	mov.l	@(r0,r4), r2
	.global	at_jmp_table
at_jmp_table:
	jmp	@r2
	nop
	.align	2
.Ljt_tab:
	.long	.Ljt_c0, .Ljt_c1, .Ljt_c2, .Ljt_c1
.Ljt_c0:
	rts
	mov	#20, r0
.Ljt_c1:
	rts
	mov	#21, r0
.Ljt_c2:
	rts
	mov	#22, r0
.Ljt_def:
	rts
	mov	#-2, r0
	.size	jmp_table, .-jmp_table

! r4 = 0..2: JMP through a table whose address comes from the literal pool.
	.global	jmp_pool
	.type	jmp_pool, @function
	.align	2
jmp_pool:
	mov	#2, r1
	cmp/hi	r1, r4
	bt	.Ljp_def
	shll2	r4
	mov	r4, r0
	mov.l	.Ljp_ptr, r1
	mov.l	@(r0,r1), r2
	.global	at_jmp_pool
at_jmp_pool:
	jmp	@r2
	nop
.Ljp_c0:
	rts
	mov	#30, r0
.Ljp_c1:
	rts
	mov	#31, r0
.Ljp_c2:
	rts
	mov	#32, r0
.Ljp_def:
	rts
	mov	#-3, r0
	.align	2
.Ljp_ptr:
	.long	.Ljp_tab
.Ljp_tab:
	.long	.Ljp_c0, .Ljp_c1, .Ljp_c2
	.size	jmp_pool, .-jmp_pool

! r4 = 0..2 with no bound check: the table is read until its first case.
	.global	unbounded
	.type	unbounded, @function
	.align	2
unbounded:
	shll	r4
	mova	.Lub_tab, r0
	mov.w	@(r0,r4), r2
	.global	at_unbounded
at_unbounded:
	braf	r2
	nop
.Lub_base:
	.align	2
.Lub_tab:
	.word	.Lub_c0 - .Lub_base, .Lub_c1 - .Lub_base, .Lub_c2 - .Lub_base
.Lub_c0:
	rts
	mov	#40, r0
.Lub_c1:
	rts
	mov	#41, r0
.Lub_c2:
	rts
	mov	#42, r0
	.size	unbounded, .-unbounded

! r4 = 0..2: BRAF into a run of BRA/NOP stubs (described only by configuration).
	.global	stubs
	.type	stubs, @function
	.align	2
stubs:
	mov	r4, r0
	shll2	r0
	.global	at_stubs
at_stubs:
	braf	r0
	nop
	bra	.Lst_c0
	nop
	bra	.Lst_c1
	nop
	bra	.Lst_c2
	nop
.Lst_c0:
	rts
	mov	#50, r0
.Lst_c1:
	rts
	mov	#51, r0
.Lst_c2:
	rts
	mov	#52, r0
	.size	stubs, .-stubs

! A function only a literal-pool constant names: main passes it to apply.
	.global	pooled
	.type	pooled, @function
	.align	2
pooled:
	sts.l	pr, @-r15
	mov	r4, r0
	add	r0, r0
	lds.l	@r15+, pr
	rts
	add	#1, r0
	.size	pooled, .-pooled

! apply(f, x): f(x), called through the register.
	.global	apply
	.type	apply, @function
	.align	2
apply:
	sts.l	pr, @-r15
	mov	r4, r1
	jsr	@r1
	mov	r5, r4
	lds.l	@r15+, pr
	rts
	nop
	.size	apply, .-apply

! each(f, n): prints f(i) for i = 0..n-1.
	.type	each, @function
	.align	2
each:
	mov.l	r8, @-r15
	mov.l	r9, @-r15
	mov.l	r10, @-r15
	sts.l	pr, @-r15
	mov	r4, r8
	mov	r5, r9
	mov	#0, r10
.Le_loop:
	cmp/ge	r9, r10
	bt	.Le_done
	jsr	@r8
	mov	r10, r4
	mov.l	.Le_out, r1
	jsr	@r1
	mov	r0, r4
	bra	.Le_loop
	add	#1, r10
.Le_done:
	lds.l	@r15+, pr
	mov.l	@r15+, r10
	mov.l	@r15+, r9
	rts
	mov.l	@r15+, r8
	.align	2
.Le_out:
	.long	out_i32
	.size	each, .-each

	.global	main
	.type	main, @function
	.align	2
main:
	mov.l	r8, @-r15
	sts.l	pr, @-r15
	mov.l	.Lm_each, r8
	mov.l	.Lm_braf_table, r4
	jsr	@r8
	mov	#6, r5
	mov.l	.Lm_jmp_table, r4
	jsr	@r8
	mov	#5, r5
	mov.l	.Lm_jmp_pool, r4
	jsr	@r8
	mov	#4, r5
	mov.l	.Lm_unbounded, r4
	jsr	@r8
	mov	#3, r5
	mov.l	.Lm_stubs, r4
	jsr	@r8
	mov	#3, r5
	mov.l	.Lm_pooled, r4
	bsr	apply
	mov	#7, r5
	mov.l	.Lm_out, r1
	jsr	@r1
	mov	r0, r4
	mov	#0, r0
	lds.l	@r15+, pr
	rts
	mov.l	@r15+, r8
	.align	2
.Lm_each:	.long	each
.Lm_braf_table:	.long	braf_table
.Lm_jmp_table:	.long	jmp_table
.Lm_jmp_pool:	.long	jmp_pool
.Lm_unbounded:	.long	unbounded
.Lm_stubs:	.long	stubs
.Lm_pooled:	.long	pooled
.Lm_out:	.long	out_i32
	.size	main, .-main

	.section .note.GNU-stack,"",@progbits
