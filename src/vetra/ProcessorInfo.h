#pragma once
// Processor identification (class, vendor, feature bits, CPUID leaves, clock
// rate) and the tick counter the profiler times with.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vetra {

// What detection asks of the processor. The native probe executes the real
// instructions; tests give scripted answers.
class CpuProbe {
public:
    virtual ~CpuProbe() = default;
    virtual bool alignment_check_toggles() = 0;  // class 4 when true
    virtual bool has_cpuid() = 0;
    // Registers EAX, EBX, ECX, EDX of a leaf; false when the leaf cannot be read.
    virtual bool cpuid(std::uint32_t leaf, std::uint32_t regs[4]) = 0;
    virtual bool fpu_probe() = 0;        // FNINIT status and control words as expected
    virtual bool rdtsc_executes() = 0;   // RDTSC runs without a fault
    virtual bool sse_add_executes() = 0;
    virtual bool sse_load_executes() = 0;
    virtual std::uint64_t read_tsc() = 0;
};

// The probe of the processor this program runs on.
CpuProbe& native_cpu_probe();

// CPUID leaves: standard entries 0..n as EAX, EBX, EDX, ECX (so that the 12
// bytes after leaf 0's EAX are the vendor text) and the extended entries.
class CpuidTable {
public:
    using Entry = std::array<std::uint32_t, 4>;
    // Null when leaf 0 cannot be read.
    static std::unique_ptr<CpuidTable> read(CpuProbe& probe);

    std::uint32_t highest_standard() const { return highest_standard_; }
    std::uint32_t highest_extended() const { return highest_extended_; }
    const std::vector<Entry>& standard() const { return standard_; }
    const std::vector<Entry>& extended() const { return extended_; }
    std::array<char, 12> vendor_text() const;

private:
    std::uint32_t highest_standard_ = 0;
    std::uint32_t highest_extended_ = 0;
    std::vector<Entry> standard_;
    std::vector<Entry> extended_;
};

class CpuInfo {
public:
    enum Feature : std::uint8_t {
        feature_fpu = 1 << 0,
        feature_tsc = 1 << 1,
        feature_sysenter = 1 << 2,
        feature_fxsr = 1 << 3,
        feature_sse = 1 << 4,
    };
    // Detection flags: bit 0 or 1 reads the table and features, bit 1 also
    // measures the clock.
    enum DetectFlags { detect_features = 1, detect_clock = 2 };

    // For a processor of 0 or more the detection runs on a thread pinned to
    // that processor (the n-th one this process may run on); below 0 it runs
    // on the calling thread.
    CpuInfo(int processor, int flags);
    CpuInfo(int processor, int flags, CpuProbe& probe);
    ~CpuInfo();
    CpuInfo(const CpuInfo&) = delete;
    CpuInfo& operator=(const CpuInfo&) = delete;

    int processor_class() const { return class_; }
    int vendor() const;
    int vendor_field() const { return vendor_; }
    std::uint64_t clock() const { return clock_; }
    const CpuidTable* cpuid_table() const { return table_.get(); }
    std::uint8_t features() const { return features_; }
    bool has(Feature f) const { return (features_ & f) != 0; }

    void detect(int flags);
    std::uint64_t measure_clock();

    // Vendor id of a 12-character vendor text, -1 when unknown.
    static int vendor_from_text(const char* text12);

private:
    void run(int processor, int flags);

    CpuProbe& probe_;
    int class_ = -1;
    int vendor_ = -1;
    std::uint64_t clock_ = 0;
    std::unique_ptr<CpuidTable> table_;
    std::uint8_t features_ = 0;
};

// The one processor description of the process, detected on first use.
const CpuInfo& cpu_info();

// Tick counter of the profiler: the time-stamp counter when usable, else the
// high-resolution counter, else the millisecond tick count.
class ProfileTimer {
public:
    static std::uint64_t now();
    void start(std::uint64_t offset = 0) { start_ = now() + offset; }
    void restart(std::uint64_t offset = 0) { start_ = now() - offset; }
    std::uint64_t elapsed() const { return now() - start_; }

private:
    std::uint64_t start_ = 0;
};

}  // namespace vetra
