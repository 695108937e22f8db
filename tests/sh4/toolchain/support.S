! Support routines of the freestanding SH-4 test programs: the few C library
! functions they and gcc's code need, written for the SH-4 so that every
! instruction the recompiler sees is ours. Calling convention: arguments in
! r4-r7, result in r0, r8-r15 and PR preserved.

	.text

! void *memcpy(void *dst, const void *src, size_t n)
! Whole words while both pointers are word aligned, then bytes.
	.global	memcpy
	.type	memcpy, @function
	.align	2
memcpy:
	mov	r4, r7
	mov	r4, r0
	or	r5, r0
	tst	#3, r0
	bf	.Lcpy_bytes
	mov	#4, r1
.Lcpy_words:
	cmp/hs	r1, r6
	bf	.Lcpy_bytes
	mov.l	@r5+, r2
	add	#-4, r6
	mov.l	r2, @r7
	bra	.Lcpy_words
	add	#4, r7
.Lcpy_bytes:
	tst	r6, r6
	bt	.Lcpy_done
.Lcpy_byte:
	mov.b	@r5+, r2
	dt	r6
	mov.b	r2, @r7
	bf/s	.Lcpy_byte
	add	#1, r7
.Lcpy_done:
	rts
	mov	r4, r0
	.size	memcpy, .-memcpy

! void *memmove(void *dst, const void *src, size_t n)
! Copies backwards only when dst lies inside [src, src + n).
	.global	memmove
	.type	memmove, @function
	.align	2
memmove:
	cmp/hi	r5, r4
	bf	.Lmove_forward
	mov	r5, r0
	add	r6, r0
	cmp/hi	r4, r0
	bf	.Lmove_forward
	mov	r4, r7
	add	r6, r7
	add	r6, r5
	tst	r6, r6
	bt	.Lmove_done
.Lmove_back:
	add	#-1, r5
	mov.b	@r5, r1
	add	#-1, r7
	dt	r6
	bf/s	.Lmove_back
	mov.b	r1, @r7
.Lmove_done:
	rts
	mov	r4, r0
.Lmove_forward:
	bra	memcpy
	nop
	.size	memmove, .-memmove

! void *memset(void *dst, int c, size_t n)
	.global	memset
	.type	memset, @function
	.align	2
memset:
	mov	r4, r7
	extu.b	r5, r5
	mov	r4, r0
	tst	#3, r0
	bf	.Lset_bytes
	mov	r5, r2
	shll8	r2
	or	r5, r2
	mov	r2, r1
	shll16	r1
	or	r1, r2
	mov	#4, r1
.Lset_words:
	cmp/hs	r1, r6
	bf	.Lset_bytes
	mov.l	r2, @r7
	add	#-4, r6
	bra	.Lset_words
	add	#4, r7
.Lset_bytes:
	tst	r6, r6
	bt	.Lset_done
.Lset_byte:
	mov.b	r5, @r7
	dt	r6
	bf/s	.Lset_byte
	add	#1, r7
.Lset_done:
	rts
	mov	r4, r0
	.size	memset, .-memset

! int memcmp(const void *a, const void *b, size_t n)
	.global	memcmp
	.type	memcmp, @function
	.align	2
memcmp:
	tst	r6, r6
	bt	.Lcmp_equal
.Lcmp_byte:
	mov.b	@r4+, r0
	mov.b	@r5+, r1
	extu.b	r0, r0
	extu.b	r1, r1
	cmp/eq	r1, r0
	bf	.Lcmp_differ
	dt	r6
	bf	.Lcmp_byte
.Lcmp_equal:
	rts
	mov	#0, r0
.Lcmp_differ:
	rts
	sub	r1, r0
	.size	memcmp, .-memcmp

! size_t strlen(const char *s)
	.global	strlen
	.type	strlen, @function
	.align	2
strlen:
	mov	r4, r1
.Llen_byte:
	mov.b	@r1+, r0
	tst	r0, r0
	bf	.Llen_byte
	mov	r1, r0
	sub	r4, r0
	rts
	add	#-1, r0
	.size	strlen, .-strlen

! int strcmp(const char *a, const char *b)
	.global	strcmp
	.type	strcmp, @function
	.align	2
strcmp:
	mov.b	@r4+, r0
	mov.b	@r5+, r1
	extu.b	r0, r0
	extu.b	r1, r1
	cmp/eq	r1, r0
	bf	.Lstr_differ
	tst	r0, r0
	bf	strcmp
	rts
	mov	#0, r0
.Lstr_differ:
	rts
	sub	r1, r0
	.size	strcmp, .-strcmp

! int setjmp(jmp_buf env)
! Layout of env (words): r8-r15, PR, FPSCR, fr12-fr15. The float registers go
! through FPUL so the copy does not depend on FPSCR.SZ.
	.global	setjmp
	.type	setjmp, @function
	.align	2
setjmp:
	mov.l	r8, @r4
	mov.l	r9, @(4,r4)
	mov.l	r10, @(8,r4)
	mov.l	r11, @(12,r4)
	mov.l	r12, @(16,r4)
	mov.l	r13, @(20,r4)
	mov.l	r14, @(24,r4)
	mov.l	r15, @(28,r4)
	sts	pr, r0
	mov.l	r0, @(32,r4)
	sts	fpscr, r0
	mov.l	r0, @(36,r4)
	flds	fr12, fpul
	sts	fpul, r0
	mov.l	r0, @(40,r4)
	flds	fr13, fpul
	sts	fpul, r0
	mov.l	r0, @(44,r4)
	flds	fr14, fpul
	sts	fpul, r0
	mov.l	r0, @(48,r4)
	flds	fr15, fpul
	sts	fpul, r0
	mov.l	r0, @(52,r4)
	rts
	mov	#0, r0
	.size	setjmp, .-setjmp

! void longjmp(jmp_buf env, int val)
! Restores what setjmp saved and returns through the saved PR, so setjmp's
! caller sees a second return, with val (1 when val is 0).
	.global	longjmp
	.type	longjmp, @function
	.align	2
longjmp:
	mov.l	@(40,r4), r0
	lds	r0, fpul
	fsts	fpul, fr12
	mov.l	@(44,r4), r0
	lds	r0, fpul
	fsts	fpul, fr13
	mov.l	@(48,r4), r0
	lds	r0, fpul
	fsts	fpul, fr14
	mov.l	@(52,r4), r0
	lds	r0, fpul
	fsts	fpul, fr15
	mov.l	@(36,r4), r0
	lds	r0, fpscr
	mov.l	@(32,r4), r0
	lds	r0, pr
	mov.l	@r4, r8
	mov.l	@(4,r4), r9
	mov.l	@(8,r4), r10
	mov.l	@(12,r4), r11
	mov.l	@(16,r4), r12
	mov.l	@(20,r4), r13
	mov.l	@(24,r4), r14
	mov.l	@(28,r4), r15
	mov	r5, r0
	tst	r0, r0
	bf	.Ljmp_value
	mov	#1, r0
.Ljmp_value:
	rts
	nop
	.size	longjmp, .-longjmp

	.section .note.GNU-stack, "", @progbits
