// Shared fixture of the kit's tests: a fresh context, RAM cleared around the
// addresses the tests use, and the machine's time and output reset.
#pragma once

#include "cpu/sh4_gen.h"
#include "cpu/sh4_machine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vk::test {

inline constexpr uint32_t kData = 0x8C100000u; // scratch RAM for the tests

class KitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(g_ram + 0x00100000, 0, 0x10000);
        c = Sh4Context{};
        g_machine = Machine{};
        c.deadline = g_machine.nextVblank;
    }

    uint32_t& r(int i) { return c.r[i]; }

    // Generated code runs only on the process's one CPU.
    Sh4Context& c = g_cpu;
};

} // namespace vk::test
