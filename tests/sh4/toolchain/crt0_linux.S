! crt0 of the freestanding Linux SH-4 build that qemu-sh4 runs as a second
! opinion. The kernel (or qemu) has set the stack, zeroed .bss and put the
! FPU in double-precision mode; we only run main and hand its return value
! to sh4test_exit, which prints "exit N" and leaves through exit_group.

	.text
	.global	_start
	.align	2
_start:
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
.Lmain:	.long	main
.Lexit:	.long	sh4test_exit

	.section .note.GNU-stack, "", @progbits
