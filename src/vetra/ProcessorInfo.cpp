/*
 * Detects the processor's class, CPUID leaves, feature bits and time-stamp clock rate through a
 * CpuProbe, so tests can script the answers that the native probe gets from real instructions.
 * CpuInfo's constructor calls run, which calls detect either on the calling thread or on a
 * short-lived thread pinned to one allowed processor. That thread is joined before the constructor
 * returns. detect fills class_, then table_ and features_, and measures the clock last, because
 * measure_clock needs feature_tsc. cpu_info holds one such description made on first use, and
 * ProfileTimer::now picks its tick source from it.
 */
#include "vetra/ProcessorInfo.h"

#include "platform/Clock.h"

#include <cstring>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define VETRA_X86 1
#endif
#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#endif

namespace vetra {

namespace {

constexpr std::uint64_t kFallbackClock = 100000000;

#if VETRA_X86
class NativeProbe : public CpuProbe {
public:
    // Every processor that runs this code is at least class 4 and has CPUID.
    bool alignment_check_toggles() override { return true; }
    bool has_cpuid() override { return __get_cpuid_max(0, nullptr) != 0; }
    bool cpuid(std::uint32_t leaf, std::uint32_t regs[4]) override {
        // Sub-leaf 0 is always requested, and this probe reports every leaf as readable.
        __cpuid_count(leaf, 0, regs[0], regs[1], regs[2], regs[3]);
        return true;
    }
    bool fpu_probe() override {
        std::uint16_t status = 0xFFFF;
        std::uint16_t control = 0;
        __asm__ volatile("fninit\n\tfnstsw %0\n\tfnstcw %1" : "=m"(status), "=m"(control));
        // The status word starts nonzero, so the test passes only when FNINIT really stored a zero
        // status and the masked control word matches.
        return status == 0 && (control & 0x103F) == 0x3F;
    }
    bool rdtsc_executes() override {
#if defined(__linux__) && defined(PR_GET_TSC)
        // A process may have RDTSC switched to faulting; ask instead of trying.
        int mode = 0;
        // If the query itself fails, RDTSC is taken to run.
        if (prctl(PR_GET_TSC, &mode, 0, 0, 0) == 0 && mode != PR_TSC_ENABLE) return false;
#endif
        return true;
    }
    bool sse_add_executes() override { return true; }
    bool sse_load_executes() override { return true; }
    std::uint64_t read_tsc() override { return __rdtsc(); }
};
#else
// Every answer here is negative, so detect leaves class 3, no table and no features, and
// measure_clock returns kFallbackClock.
class NativeProbe : public CpuProbe {
public:
    bool alignment_check_toggles() override { return false; }
    bool has_cpuid() override { return false; }
    bool cpuid(std::uint32_t, std::uint32_t[4]) override { return false; }
    bool fpu_probe() override { return false; }
    bool rdtsc_executes() override { return false; }
    bool sse_add_executes() override { return false; }
    bool sse_load_executes() override { return false; }
    std::uint64_t read_tsc() override { return 0; }
};
#endif

bool pin_to_processor(int processor) {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    // processor counts only the CPUs in this process's affinity mask: with allowed CPUs {2, 5, 7},
    // processor 1 pins to CPU 5 and processor 3 returns false.
    int seen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        if (seen++ == processor) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            // Only the calling thread is pinned, which is the worker that CpuInfo::run starts.
            return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
        }
    }
    return false;
#else
    // Without affinity control only processor 0 is accepted, and the thread stays unpinned.
    return processor == 0;
#endif
}

}  // namespace

CpuProbe& native_cpu_probe() {
    static NativeProbe probe;
    return probe;
}

std::unique_ptr<CpuidTable> CpuidTable::read(CpuProbe& probe) {
    std::uint32_t regs[4] = {};
    if (!probe.cpuid(0, regs)) return nullptr;
    auto table = std::make_unique<CpuidTable>();
    // A damaged answer must not make the table huge.
    table->highest_standard_ = regs[0] > 0xFF ? 0xFF : regs[0];
    for (std::uint32_t leaf = 0; leaf <= table->highest_standard_; ++leaf) {
        std::uint32_t r[4] = {};
        // A failing standard leaf discards the whole table, while a failing extended leaf only
        // ends the extended list with what was already read.
        if (!probe.cpuid(leaf, r)) return nullptr;
        // Stored as EAX, EBX, EDX, ECX, so vendor_text can copy entries 1 to 3 in order.
        table->standard_.push_back({r[0], r[1], r[3], r[2]});
    }
    std::uint32_t ext[4] = {};
    // An out-of-range maximum leaves the extended list empty and highest_extended_ at 0.
    if (probe.cpuid(0x80000000u, ext) && ext[0] >= 0x80000000u && ext[0] <= 0x800000FFu) {
        table->highest_extended_ = ext[0];
        for (std::uint32_t leaf = 0x80000000u; leaf <= ext[0]; ++leaf) {
            std::uint32_t r[4] = {};
            if (!probe.cpuid(leaf, r)) break;
            table->extended_.push_back({r[0], r[1], r[3], r[2]});
        }
    }
    return table;
}

std::array<char, 12> CpuidTable::vendor_text() const {
    std::array<char, 12> text{};
    if (standard_.empty()) return text;
    std::memcpy(text.data(), &standard_[0][1], 4);
    std::memcpy(text.data() + 4, &standard_[0][2], 4);
    std::memcpy(text.data() + 8, &standard_[0][3], 4);
    return text;
}

int CpuInfo::vendor_from_text(const char* text) {
    static const struct {
        const char* text;
        int vendor;
    } vendors[] = {
        {"GenuineIntel", 0}, {"AuthenticAMD", 1}, {"AMD ISBETTER", 1}, {"CyrixInstead", 2}, {"CentaurHauls", 3},
        {"UMC UMC UMC ", 4}, {"NexGenDriven", 5}, {"RiseRiseRise", 6}, {"GenuineTMx86", 7},
    };
    // Exactly 12 bytes are compared, so the text needs no terminator but must have 12 readable
    // bytes.
    for (const auto& v : vendors)
        if (std::memcmp(text, v.text, 12) == 0) return v.vendor;
    return -1;
}

CpuInfo::CpuInfo(int processor, int flags) : CpuInfo(processor, flags, native_cpu_probe()) {}

CpuInfo::CpuInfo(int processor, int flags, CpuProbe& probe) : probe_(probe) { run(processor, flags); }

CpuInfo::~CpuInfo() = default;

void CpuInfo::run(int processor, int flags) {
    if (processor < 0) {
        detect(flags);
        return;
    }
    // No real-time priority here: pinning the thread is all the detection needs.
    try {
        // The lambda uses this, so the join before returning is required. If pinning fails, detect
        // never runs and class_ stays -1.
        std::thread worker([this, processor, flags] {
            if (pin_to_processor(processor)) detect(flags);
        });
        worker.join();
    } catch (...) {
        // The thread could not be created: the fields keep their initial values.
    }
}

int CpuInfo::vendor() const {
    if (table_) {
        const auto text = table_->vendor_text();
        return vendor_from_text(text.data());
    }
    return vendor_;
}

void CpuInfo::detect(int flags) {
    class_ = 3;
    bool cpuid_present = false;
    // CPUID is queried only at class 4. At class 3, asking for features goes straight to the FPU
    // probe.
    if (probe_.alignment_check_toggles()) {
        class_ = 4;
        cpuid_present = probe_.has_cpuid();
    }
    // The flag-preservation division test of old processors is not run: every
    // processor this code runs on answers CPUID with its vendor text.

    if (cpuid_present && (flags & 3)) {
        // Either detection flag reads the table, so detect_clock alone also fills the features
        // that measure_clock depends on.
        table_ = CpuidTable::read(probe_);
        std::uint32_t edx = 0;
        if (table_ && table_->highest_standard() >= 1) {
            const auto& leaf1 = table_->standard()[1];
            // Index 2 is EDX, given the table's register order.
            edx = leaf1[2];
            if (edx & (1u << 0)) features_ |= feature_fpu;
            if ((edx & (1u << 4)) && probe_.rdtsc_executes()) features_ |= feature_tsc;
            if (edx & (1u << 11)) {
                const std::uint32_t eax = leaf1[0];
                const std::uint32_t stepping = eax & 0xF;
                const std::uint32_t model = (eax >> 4) & 0xF;
                const std::uint32_t family = (eax >> 8) & 0xF;
                // Early family-6 Intel parts report the fast system call without
                // supporting it.
                const bool early = vendor() == 0 && family == 6 && model < 3;
                // Example: vendor 0, family 6, model 1, stepping 2 gets no sysenter; stepping 3,
                // or model 3, does.
                if (!early || stepping >= 3) features_ |= feature_sysenter;
            }
        } else if (!table_) {
            if (probe_.fpu_probe()) features_ |= feature_fpu;
        }
        // edx stays 0 unless leaf 1 was read, so SSE and FXSR need leaf 1. FXSR also needs bit 24.
        if (edx & (1u << 25)) {
            if ((edx & (1u << 24)) && probe_.sse_add_executes()) features_ |= feature_fxsr;
            if (probe_.sse_load_executes()) features_ |= feature_sse;
        }
    } else if (flags & 3) {
        if (probe_.fpu_probe()) features_ |= feature_fpu;
    }

    if (flags & 2) clock_ = measure_clock();
}

std::uint64_t CpuInfo::measure_clock() {
    if (!has(feature_tsc)) return kFallbackClock;
    const std::uint64_t frequency = static_cast<std::uint64_t>(platform::QueryPerformanceFrequency());
    if (frequency == 0) return kFallbackClock;
    std::uint64_t sum = 0;
    // Each sample spins 1000 counter reads and scales the TSC delta to ticks per second. With
    // frequency 10,000,000, counter delta 500 and TSC delta 150,000, the sample is 150,000 ×
    // 10,000,000 / 500 = 3,000,000,000.
    for (int i = 0; i < 20; ++i) {
        const std::int64_t counter0 = platform::QueryPerformanceCounter();
        const std::uint64_t tsc0 = probe_.read_tsc();
        std::int64_t counter1 = counter0;
        for (int k = 0; k < 1000; ++k) counter1 = platform::QueryPerformanceCounter();
        const std::uint64_t tsc1 = probe_.read_tsc();
        const std::uint64_t counterDelta = static_cast<std::uint64_t>(counter1 - counter0);
        // A counter that did not move gives no rate, so the whole measurement falls back.
        if (counterDelta == 0) return kFallbackClock;
        // Widened so that a long preemption cannot overflow the product.
        sum += static_cast<std::uint64_t>(static_cast<unsigned __int128>(tsc1 - tsc0) * frequency / counterDelta);
    }
    return sum / 20;
}

const CpuInfo& cpu_info() {
    // Pinned to the first allowed processor, with both features and clock detected.
    static const CpuInfo info(0, CpuInfo::detect_features | CpuInfo::detect_clock);
    return info;
}

std::uint64_t ProfileTimer::now() {
    // The three sources count in different units. cpu_info is fixed for the process, so every call
    // uses the same source and differences stay comparable.
    if (cpu_info().has(CpuInfo::feature_tsc)) return native_cpu_probe().read_tsc();
    const std::int64_t counter = platform::QueryPerformanceCounter();
    if (counter > 0) return static_cast<std::uint64_t>(counter);
    return platform::GetTickCount();
}

}  // namespace vetra
