/*
 * Tests processor detection against a scripted probe and the frame-rate counter against fake
 * stopwatches. FakeProbe builds CPUID leaf 0 from a twelve-character vendor text and leaf 1 from a
 * signature and a feature word, and lets each test switch off the alignment-check, CPUID, FPU and
 * RDTSC probes. CpuInfo is built from a probe and a mask of what to detect; the tests check vendor
 * codes, processor class, feature bits and the clock fallback. The frame-rate tests share one
 * FakeCounter among all stopwatches, so advancing its now value moves them together.
 */
#include "vetra/FrameRateCounter.h"
#include "vetra/ProcessorInfo.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// A scripted processor: CPUID leaves from a map, probes from flags.
class FakeProbe : public vetra::CpuProbe {
public:
    // The vendor text needs at least 12 bytes: bytes 0-3 go to EBX, 4-7 to EDX and 8-11 to ECX,
    // while EAX is 1, which is why highest_standard() reads 1.
    FakeProbe(const char* vendor, std::uint32_t leaf1_eax, std::uint32_t leaf1_edx) {
        std::uint32_t leaf0[4] = {1, 0, 0, 0};
        std::memcpy(&leaf0[1], vendor, 4);      // EBX
        std::memcpy(&leaf0[3], vendor + 4, 4);  // EDX
        std::memcpy(&leaf0[2], vendor + 8, 4);  // ECX
        leaves[0] = {leaf0[0], leaf0[1], leaf0[2], leaf0[3]};
        leaves[1] = {leaf1_eax, 0, 0, leaf1_edx};
    }
    bool alignment_check_toggles() override { return toggles; }
    bool has_cpuid() override { return cpuid_present; }
    bool cpuid(std::uint32_t leaf, std::uint32_t regs[4]) override {
        auto found = leaves.find(leaf);
        if (found == leaves.end()) {
            // Extended leaves absent from the map succeed with all-zero registers; any other
            // unknown leaf fails.
            if (leaf >= 0x80000000u) {
                regs[0] = regs[1] = regs[2] = regs[3] = 0;
                return true;
            }
            return false;
        }
        for (int i = 0; i < 4; ++i) regs[i] = found->second[i];
        return true;
    }
    bool fpu_probe() override { return fpu; }
    bool rdtsc_executes() override { return rdtsc_ok; }
    bool sse_add_executes() override { return true; }
    bool sse_load_executes() override { return true; }
    // Each read advances the counter by 1000, so successive reads always differ.
    std::uint64_t read_tsc() override { return tsc += 1000; }

    // Keyed by leaf; each array holds EAX, EBX, ECX, EDX in that order.
    std::map<std::uint32_t, std::array<std::uint32_t, 4>> leaves;
    bool toggles = true;
    bool cpuid_present = true;
    bool fpu = true;
    bool rdtsc_ok = true;
    std::uint64_t tsc = 0;
};

// The FPU, TSC, SEP, FXSR and SSE bits of leaf 1 EDX.
constexpr std::uint32_t kFpu = 1u << 0, kTsc = 1u << 4, kSep = 1u << 11, kFxsr = 1u << 24, kSse = 1u << 25;

// Packs family into bits 8 and up, model into bits 4-7 and stepping into bits 0-3; for example,
// (6, 8, 1) gives 0x681.
std::uint32_t Signature(int family, int model, int stepping) {
    return static_cast<std::uint32_t>(family << 8 | model << 4 | stepping);
}

TEST(CpuInfo, VendorTexts) {
    struct Case {
        const char* text;
        int vendor;
    };
    // Unrecognised texts give -1, and "genuineintel" shows the match is case-sensitive; every case
    // expects class 4.
    const Case cases[] = {{"GenuineIntel", 0}, {"AuthenticAMD", 1}, {"AMD ISBETTER", 1}, {"CyrixInstead", 2},
                          {"CentaurHauls", 3}, {"UMC UMC UMC ", 4}, {"NexGenDriven", 5}, {"RiseRiseRise", 6},
                          {"GenuineTMx86", 7}, {"HygonGenuine", -1}, {"genuineintel", -1}};
    for (const Case& c : cases) {
        FakeProbe probe(c.text, Signature(6, 8, 1), kFpu);
        vetra::CpuInfo info(-1, vetra::CpuInfo::detect_features, probe);
        EXPECT_EQ(info.vendor(), c.vendor) << c.text;
        EXPECT_EQ(info.processor_class(), 4);
    }
}

TEST(CpuInfo, FastSystemCallOnEarlyFamilySix) {
    struct Case {
        const char* vendor;
        int model, stepping;
        bool expected;
    };
    // Intel family 6 model 1 below stepping 3 reports SEP but is expected without sysenter; later
    // steppings, later models and AMD keep it.
    const Case cases[] = {
        {"GenuineIntel", 1, 2, false}, {"GenuineIntel", 1, 3, true}, {"GenuineIntel", 3, 0, true},
        {"AuthenticAMD", 1, 2, true},
    };
    for (const Case& c : cases) {
        FakeProbe probe(c.vendor, Signature(6, c.model, c.stepping), kFpu | kSep);
        vetra::CpuInfo info(-1, vetra::CpuInfo::detect_features, probe);
        EXPECT_EQ(info.has(vetra::CpuInfo::feature_sysenter), c.expected) << c.vendor << c.model << c.stepping;
    }
}

TEST(CpuInfo, FeatureBitsFromTheTableAndProbes) {
    FakeProbe probe("GenuineIntel", Signature(6, 15, 1), kFpu | kTsc | kFxsr | kSse);
    vetra::CpuInfo info(-1, vetra::CpuInfo::detect_features, probe);
    EXPECT_EQ(info.features(), vetra::CpuInfo::feature_fpu | vetra::CpuInfo::feature_tsc |
                                   vetra::CpuInfo::feature_fxsr | vetra::CpuInfo::feature_sse);
    ASSERT_NE(info.cpuid_table(), nullptr);
    EXPECT_EQ(info.cpuid_table()->highest_standard(), 1u);
    // Clock stays 0 because only detect_features was requested.
    EXPECT_EQ(info.clock(), 0u);

    // FXSR without SSE is not looked at.
    FakeProbe noSse("GenuineIntel", Signature(6, 15, 1), kFpu | kFxsr);
    vetra::CpuInfo plain(-1, vetra::CpuInfo::detect_features, noSse);
    EXPECT_EQ(plain.features(), vetra::CpuInfo::feature_fpu);
}

TEST(CpuInfo, FaultingTimeStampCounterLeavesItsBitClear) {
    FakeProbe probe("GenuineIntel", Signature(6, 15, 1), kFpu | kTsc);
    probe.rdtsc_ok = false;
    // The failing RDTSC clears the TSC bit, and the clock takes the 100000000 fallback.
    vetra::CpuInfo info(-1, vetra::CpuInfo::detect_features | vetra::CpuInfo::detect_clock, probe);
    EXPECT_FALSE(info.has(vetra::CpuInfo::feature_tsc));
    EXPECT_EQ(info.clock(), 100000000u);
}

TEST(CpuInfo, WithoutCpuidOnlyTheFpuProbe) {
    FakeProbe probe("GenuineIntel", 0, kFpu | kTsc);
    probe.cpuid_present = false;
    // Without CPUID, no table or vendor is filled in, and only the FPU probe sets a feature.
    vetra::CpuInfo info(-1, 3, probe);
    EXPECT_EQ(info.cpuid_table(), nullptr);
    EXPECT_EQ(info.vendor(), -1);
    EXPECT_EQ(info.features(), vetra::CpuInfo::feature_fpu);
    EXPECT_EQ(info.clock(), 100000000u);

    probe.toggles = false;
    probe.fpu = false;
    // Without the alignment-check toggle the class drops to 3, and with no FPU nothing is set.
    vetra::CpuInfo old(-1, 3, probe);
    EXPECT_EQ(old.processor_class(), 3);
    EXPECT_EQ(old.features(), 0);
}

TEST(CpuInfo, ClockFallsBackWhenTheCounterDoesNotMove) {
    // The virtual clock stays at 0 while CpuInfo measures, so no time passes to rate the counter
    // against; the TSC bit stays set but the clock falls back.
    platform::scripted::use_virtual_clock(0);
    FakeProbe probe("GenuineIntel", Signature(6, 15, 1), kFpu | kTsc);
    vetra::CpuInfo info(-1, 3, probe);
    platform::scripted::use_real_clock();
    EXPECT_TRUE(info.has(vetra::CpuInfo::feature_tsc));
    EXPECT_EQ(info.clock(), 100000000u);
}

// Uses the real processor, so the expectations depend on whether the build targets x86-64; the
// ProfileTimer check only requires elapsed not to go backwards.
TEST(CpuInfo, NativeDetectionOnAPinnedThread) {
    const vetra::CpuInfo& info = vetra::cpu_info();
#if defined(__x86_64__)
    EXPECT_EQ(info.processor_class(), 4);
    ASSERT_NE(info.cpuid_table(), nullptr);
    EXPECT_TRUE(info.has(vetra::CpuInfo::feature_fpu));
    EXPECT_TRUE(info.has(vetra::CpuInfo::feature_sse));
    EXPECT_GT(info.clock(), 0u);
#else
    EXPECT_EQ(info.features(), 0);
#endif
    vetra::ProfileTimer timer;
    timer.start();
    const std::uint64_t first = timer.elapsed();
    EXPECT_GE(timer.elapsed(), first);
}

// Stopwatches over one shared fake counter.
struct FakeCounter {
    std::uint64_t now = 0;
    std::uint64_t frequency = 1000000;
};

class FakeStopwatch : public vetra::FrameStopwatch {
public:
    // Records the shared counter's now at creation as the start.
    explicit FakeStopwatch(FakeCounter& counter) : counter_(counter), start_(counter.now) {}
    std::uint64_t elapsed_ticks() const override { return counter_.now - start_; }
    // Converts ticks to ms at the shared frequency; at 1000000 per second, 33000 ticks is 33 ms.
    std::uint64_t elapsed_ms() const override { return elapsed_ticks() * 1000 / counter_.frequency; }
    // Sets start so that elapsed_ticks equals offset right after the call.
    void restart(std::int64_t offset) override { start_ = counter_.now - static_cast<std::uint64_t>(offset); }

private:
    FakeCounter& counter_;
    std::uint64_t start_;
};

TEST(FrameRateCounter, RateShortestAndLongest) {
    FakeCounter counter;
    vetra::FrameRateCounter fps([&] { return std::make_unique<FakeStopwatch>(counter); }, counter.frequency);
    // Before any tick, shortest holds a large initial value and the rate is 0.
    EXPECT_EQ(fps.shortest(), 10000000000000ull);
    EXPECT_EQ(fps.rate(), 0.0f);

    // 33 ms steps: the first rate comes at the first tick past half a second.
    auto step = [&](std::uint64_t ticks) {
        counter.now += ticks;
        fps.tick();
        // Restarting after each tick makes the next interval cover only the next step.
        fps.interval_stopwatch().restart(0);
    };
    step(33000);
    EXPECT_EQ(fps.shortest(), 33000u);
    EXPECT_EQ(fps.longest(), 33000u);
    for (int i = 0; i < 14; ++i) step(33000);  // 495 ms
    EXPECT_EQ(fps.rate(), 0.0f);
    // Fifteen 33 ms steps reach 495 ms, still under half a second; this step reaches 535 ms,
    // giving 16 ticks * 1000 / 535 and resetting the tick count to 0.
    step(40000);  // 535 ms, 16 ticks
    EXPECT_FLOAT_EQ(fps.rate(), 16 * 1000.0f / 535);
    EXPECT_EQ(fps.tick_count(), 0u);
    EXPECT_EQ(fps.longest(), 40000u);
    EXPECT_EQ(fps.shortest(), 33000u);

    // Past the two-second window both restart from the next interval.
    for (int i = 0; i < 50; ++i) step(33000);
    step(20000);
    // The 40000 interval has been forgotten, so longest is now the 33000 of the new window.
    EXPECT_EQ(fps.shortest(), 20000u);
    EXPECT_EQ(fps.longest(), 33000u);
    // At 1000000 ticks per second this single interval exceeds two seconds, so both extremes
    // restart at it.
    counter.now += 2000001;
    fps.tick();
    EXPECT_EQ(fps.shortest(), 2000001u);
    EXPECT_EQ(fps.longest(), 2000001u);
}

}  // namespace
