! crt0 of the SH-4 test programs on the bare machine the kit emulates.
!
! Loaded with the rest of the raw binary at 0x8C010000 and entered at its
! first byte: sets the stack at the top of the 16 MiB of main RAM, puts the
! FPU in the mode gcc -m4 expects at every call (double precision, 32-bit
! moves, round to nearest), clears .bss by words (objcopy leaves it out of the
! raw binary; the linker script aligns it), runs main and hands its return value
! to sh4test_exit, which prints "exit N" and stops the machine through the MMIO
! window.

	.section .text.start, "ax"
	.global	_start
	.align	2
_start:
	mov.l	.Lstack_top, r15
	mov.l	.Lfpscr_init, r0
	lds	r0, fpscr
	mov.l	.Lbss_start, r1
	mov.l	.Lbss_end, r2
	mov	#0, r0
.Lclear:
	cmp/hs	r2, r1
	bt	.Lcleared
	mov.l	r0, @r1
	bra	.Lclear
	add	#4, r1
.Lcleared:
	mov.l	.Lmain, r0
	jsr	@r0
	nop
	mov.l	.Lexit, r1
	jsr	@r1
	mov	r0, r4
.Lhalt:
	bra	.Lhalt
	nop

	.align	2
.Lstack_top:	.long	__stack_top
.Lfpscr_init:	.long	0x00080000
.Lbss_start:	.long	__bss_start
.Lbss_end:	.long	__bss_end
.Lmain:		.long	main
.Lexit:		.long	sh4test_exit

	.section .note.GNU-stack, "", @progbits
