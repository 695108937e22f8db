/* math.h of the csmith programs: the two functions their safe float arithmetic
 * uses, as gcc's built-ins, so neither build needs a C library's. */
#ifndef SH4TEST_CSMITH_MATH_H
#define SH4TEST_CSMITH_MATH_H

#define fabsf __builtin_fabsf
#define fabs __builtin_fabs

#endif
