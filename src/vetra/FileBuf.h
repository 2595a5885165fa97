#pragma once
// A standard stream buffer over a vetra::AbstractFile. It buffers 4,096
// characters, converts through the code-conversion facet of its locale (with
// the standard narrow facet bytes pass unchanged), keeps reading and writing
// as separate phases, and accepts seeks by a non-zero offset only with a
// fixed-width conversion in binary mode.
#include <cstdint>
#include <locale>
#include <streambuf>
#include <string>

#include "vetra/ErrorInfo.h"
#include "vetra/File.h"

namespace vetra::io {

// A stream buffer that can report its name and its last error.
class StreamBufEx : public std::streambuf {
public:
    // The description of the last failure, or null.
    virtual const ErrorInfo* error_info() const = 0;
    virtual std::string name() const = 0;
    // Characters that can still be read (an upper bound), or -1 when unknown.
    // Streams cap lengths read from a file by it.
    virtual std::int64_t remaining() { return -1; }
};

class BasicFileBuf : public StreamBufEx {
public:
    using codecvt_type = std::codecvt<char, char, std::mbstate_t>;

    BasicFileBuf();
    ~BasicFileBuf() override;
    BasicFileBuf(const BasicFileBuf&) = delete;
    BasicFileBuf& operator=(const BasicFileBuf&) = delete;

    // The file to read and write (not owned) and its name.
    void set_file(AbstractFile* file, const std::string& name = std::string());
    AbstractFile* file() const { return file_; }

    const ErrorInfo* error_info() const override;
    std::string name() const override { return name_; }
    std::int64_t remaining() override;

    // Writes out pending output, closes the file and resets the buffer; null
    // when the write-out or the close failed.
    BasicFileBuf* close_file();

protected:
    int_type overflow(int_type c) override;
    int_type pbackfail(int_type c) override;
    std::streamsize showmanyc() override;
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    pos_type seekpos(pos_type pos,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    std::streambuf* setbuf(char* buffer, std::streamsize size) override;
    int sync() override;
    void imbue(const std::locale& locale) override;

private:
    void take_facet(const std::locale& locale);
    bool allocate_buffers();
    bool enter_reading();
    bool enter_writing();
    int_type fail_reading();
    int_type fail_writing();
    // Writes out output and leaves the put-back slot; false when writing failed.
    bool leave_phase();
    void reset_buffer();
    bool binary() const;

    AbstractFile* file_ = nullptr;
    bool fixed_width_ = false;
    bool no_conversion_ = false;
    bool owns_buffer_ = false;
    bool reading_ = false;
    bool writing_ = false;
    bool failed_ = false;
    bool in_putback_ = false;
    bool buffer_chosen_ = false;
    char* chars_ = nullptr;
    char* chars_end_ = nullptr;
    char* bytes_ = nullptr;
    char* bytes_end_ = nullptr;
    char* pending_begin_ = nullptr;
    char* pending_end_ = nullptr;
    std::mbstate_t write_state_{};
    std::mbstate_t read_state_{};
    // State before the conversion of the current get area.
    std::mbstate_t area_state_{};
    char* saved_eback_ = nullptr;
    char* saved_gptr_ = nullptr;
    char* saved_egptr_ = nullptr;
    const codecvt_type* facet_ = nullptr;
    int width_ = 1;
    int max_length_ = 1;
    char putback_slot_ = 0;
    std::string name_;
    std::size_t char_capacity_ = file_buffer_size;
};

// A file buffer that owns its vetra::File.
class FileBuf : public BasicFileBuf {
public:
    FileBuf();
    // Attaches a handle without owning it.
    FileBuf(platform::FileHandle handle, int mode);
    ~FileBuf() override;

    // Opens the file with the open-mode bits; null on failure.
    FileBuf* open(const char* path, int mode);
    FileBuf* close();
    bool is_open() const { return file_.is_open(); }

private:
    File file_;
};

}  // namespace vetra::io
