/* Memory layout of the SH-4 test programs: the raw binary is loaded at
 * 0x8C010000 (main RAM through P1, as a boot executable is) and starts at
 * its first byte (crt0.S puts _start there). The stack grows down from the
 * end of the 16 MiB of main RAM. */
OUTPUT_FORMAT("elf32-sh-linux")
OUTPUT_ARCH(sh)
ENTRY(_start)

SECTIONS
{
    . = 0x8C010000;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : ALIGN(4) {
        *(.rodata .rodata.*)
    }
    .data : ALIGN(4) {
        *(.data.rel.ro.local* .data.rel.ro .data.rel.ro.*)
        *(.data .data.*)
        *(.sdata .sdata.*)
    }
    /* libgcc is position-independent: its helpers reach their tables through the
     * GOT, laid out as the linker's own script does (reserved words first). */
    .got : ALIGN(4) {
        *(.got.plt) *(.igot.plt) *(.got) *(.igot)
    }
    . = ALIGN(4);
    __bss_start = .;
    .bss : {
        *(.sbss .sbss.*)
        *(.bss .bss.*)
        *(COMMON)
    }
    . = ALIGN(4);
    __bss_end = .;
    __stack_top = 0x8D000000;

    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.gnu.attributes)
    }
}
