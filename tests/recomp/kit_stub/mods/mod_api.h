// See cpu/sh4_gen.h: the mod interface comes with recomp/kit_interface.h.
#pragma once

#include "cpu/sh4_gen.h"
