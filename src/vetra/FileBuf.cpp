/*
 * Implements a standard stream buffer over an AbstractFile. underflow fills the byte buffer from
 * the file and converts it through the locale's codecvt facet into the character buffer that
 * becomes the get area; overflow converts the put area back into bytes and writes them. Reading
 * and writing are separate phases entered by enter_reading and enter_writing; a buffer leaves a
 * phase only through a seek (leave_phase, then reset_buffer) or close_file. A conversion or write
 * failure sets failed_, after which both directions return eof until a seek or close resets the
 * buffer. FileBuf points the buffer at the File it holds as a member.
 */
#include "vetra/FileBuf.h"

#include <cstring>

namespace vetra::io {

namespace {
using traits = std::char_traits<char>;
}

// Takes the facet of a copy of the global locale, so the width and no-conversion flags are valid
// before any input or output.
BasicFileBuf::BasicFileBuf() { take_facet(std::locale()); }

// chars_ is freed only when allocate_buffers made it; a buffer passed to setbuf belongs to the
// caller.
BasicFileBuf::~BasicFileBuf() {
    if (owns_buffer_) delete[] chars_;
    delete[] bytes_;
}

void BasicFileBuf::set_file(AbstractFile* file, const std::string& name) {
    file_ = file;
    name_ = name;
}

// encoding() above 0 means every character takes exactly that many bytes; 0 or -1 gives width 1
// and no fixed width. Both width_ and max_length_ are at least 1, so buffer sizes and the checks
// in underflow and overflow never work with zero.
void BasicFileBuf::take_facet(const std::locale& locale) {
    facet_ = &std::use_facet<codecvt_type>(locale);
    const int encoding = facet_->encoding();
    fixed_width_ = encoding > 0;
    width_ = encoding > 0 ? encoding : 1;
    max_length_ = facet_->max_length() > 0 ? facet_->max_length() : 1;
    no_conversion_ = facet_->always_noconv();
}

const ErrorInfo* BasicFileBuf::error_info() const { return file_ ? &file_->error_info() : nullptr; }

bool BasicFileBuf::binary() const { return file_ && (file_->mode() & open_mode::binary) != 0; }

// Runs once per facet: after bytes_ exists it does nothing, and imbue frees bytes_ to force a
// resize. With the default 4,096 characters of width 1 the byte buffer is 4,096 bytes; after
// setbuf(nullptr, 0) it holds one character and the byte buffer grows to max_length_ so one whole
// character still fits.
bool BasicFileBuf::allocate_buffers() {
    if (bytes_) return true;
    if (!chars_) {
        chars_ = new char[char_capacity_];
        chars_end_ = chars_ + char_capacity_;
        owns_buffer_ = true;
    }
    std::size_t byte_size = static_cast<std::size_t>(chars_end_ - chars_) * static_cast<std::size_t>(width_);
    if (byte_size < static_cast<std::size_t>(max_length_)) byte_size = static_cast<std::size_t>(max_length_);
    bytes_ = new char[byte_size];
    bytes_end_ = bytes_ + byte_size;
    pending_begin_ = pending_end_ = bytes_;
    buffer_chosen_ = true;
    return true;
}

// Refused while writing or after a failure, and for a file not opened with `in`. Pending bytes are
// dropped and the read state starts from write_state_, which seekpos sets from the position it was
// given.
bool BasicFileBuf::enter_reading() {
    if (!file_ || !file_->is_open() || !(file_->mode() & open_mode::in) || writing_ || failed_)
        return false;
    allocate_buffers();
    pending_begin_ = pending_end_ = bytes_;
    read_state_ = write_state_;
    reading_ = true;
    return true;
}

bool BasicFileBuf::enter_writing() {
    if (!file_ || !file_->is_open() || !(file_->mode() & (open_mode::out | open_mode::app)) ||
        reading_ || failed_)
        return false;
    allocate_buffers();
    // In append mode output always lands at the end of the file, so the conversion state starts
    // fresh.
    if (file_->mode() & open_mode::app) write_state_ = std::mbstate_t{};
    // The last place is kept for the character that causes an overflow.
    setp(chars_, chars_end_ - 1);
    writing_ = true;
    return true;
}

// Clearing both phases and the get area means no stale characters are delivered; failed_ stays set
// until reset_buffer runs.
BasicFileBuf::int_type BasicFileBuf::fail_reading() {
    reading_ = writing_ = false;
    failed_ = true;
    setg(nullptr, nullptr, nullptr);
    return traits::eof();
}

BasicFileBuf::int_type BasicFileBuf::fail_writing() {
    reading_ = writing_ = false;
    failed_ = true;
    setp(nullptr, nullptr);
    return traits::eof();
}

// The put-back slot is left first: once its character is consumed the saved get area comes back,
// and if it still has characters none are read from the file.
BasicFileBuf::int_type BasicFileBuf::underflow() {
    if (in_putback_) {
        in_putback_ = false;
        setg(saved_eback_, saved_gptr_, saved_egptr_);
        if (gptr() < egptr()) return traits::to_int_type(*gptr());
    }
    if (!reading_) {
        if (!enter_reading()) return traits::eof();
    } else if (failed_) {
        return traits::eof();
    }
    if (gptr() && gptr() < egptr()) return traits::to_int_type(*gptr());

    // Unconverted bytes move to the front, then the file fills the rest.
    const std::size_t kept = static_cast<std::size_t>(pending_end_ - pending_begin_);
    // The kept bytes and their new place can overlap, hence memmove.
    if (kept && pending_begin_ != bytes_) std::memmove(bytes_, pending_begin_, kept);
    pending_begin_ = bytes_;
    pending_end_ = bytes_ + kept;
    setg(nullptr, nullptr, nullptr);
    for (;;) {
        const int room = static_cast<int>(bytes_end_ - pending_end_);
        const int got = room > 0 ? file_->read(pending_end_, room) : 0;
        // End of file or a read error ends the read; bytes of an incomplete sequence stay pending
        // for a later call.
        if (got <= 0) return traits::eof();
        pending_end_ += got;
        // Without conversion the bytes themselves are the characters, so all of them are handed
        // over and nothing stays pending.
        if (no_conversion_) {
            setg(bytes_, bytes_, pending_end_);
            pending_begin_ = pending_end_ = bytes_;
            return traits::to_int_type(*gptr());
        }
        // Saved so seekoff can decode this area again from its start to find how many bytes the
        // consumed characters took.
        area_state_ = read_state_;
        const char* from_next = pending_begin_;
        char* to_next = chars_;
        const auto result = facet_->in(read_state_, pending_begin_, pending_end_, from_next, chars_,
                                       chars_end_, to_next);
        if (result == std::codecvt_base::noconv) {
            setg(pending_begin_, pending_begin_, pending_end_);
            pending_begin_ = pending_end_ = bytes_;
            return traits::to_int_type(*gptr());
        }
        if (result == std::codecvt_base::error) return fail_reading();
        const std::ptrdiff_t consumed = from_next - pending_begin_;
        const std::ptrdiff_t produced = to_next - chars_;
        // A facet that produced characters from no bytes, or a fixed-width facet whose bytes do
        // not match: with width 2, three characters must consume six bytes.
        if ((produced > 0 && consumed == 0) || (fixed_width_ && consumed != produced * width_))
            return fail_reading();
        // Unconsumed bytes stay pending and are moved to the front on the next call.
        if (produced > 0) {
            pending_begin_ = const_cast<char*>(from_next);
            setg(chars_, chars_, to_next);
            return traits::to_int_type(*gptr());
        }
        // No character yet: once max_length_ bytes were consumed without one, none can form;
        // otherwise the loop reads more bytes to finish a partial sequence.
        if (consumed >= max_length_) return fail_reading();
        pending_begin_ = const_cast<char*>(from_next);
    }
}

// The first output enters the writing phase; it fails on a buffer that is reading or has failed.
BasicFileBuf::int_type BasicFileBuf::overflow(int_type c) {
    if (!writing_ && !enter_writing()) return traits::eof();
    // A character that fits in an empty put area waits for the rest, so the
    // file gets one write per full buffer.
    if (!traits::eq_int_type(c, traits::eof()) && pptr() == pbase() && pptr() < epptr()) {
        *pptr() = traits::to_char_type(c);
        pbump(1);
        return c;
    }
    char* begin = pbase();
    char* end = pptr();
    // The put area ends one place before chars_end_, so there is always room for c here.
    if (!traits::eq_int_type(c, traits::eof())) *end++ = traits::to_char_type(c);
    // The characters between begin and end stay in chars_ while the loop converts them; only the
    // put pointers are reset.
    setp(chars_, chars_end_ - 1);
    while (begin < end) {
        const std::ptrdiff_t count = end - begin;
        // Without conversion the whole run is written at once; a short write counts as failure.
        if (no_conversion_) {
            if (file_->write(begin, static_cast<int>(count)) != count) return fail_writing();
            break;
        }
        const char* from_next = begin;
        char* to_next = bytes_;
        const auto result =
            facet_->out(write_state_, begin, end, from_next, bytes_, bytes_end_, to_next);
        if (result == std::codecvt_base::noconv) {
            if (file_->write(begin, static_cast<int>(count)) != count) return fail_writing();
            break;
        }
        if (result == std::codecvt_base::error) return fail_writing();
        const std::ptrdiff_t consumed = from_next - begin;
        const std::ptrdiff_t produced = to_next - bytes_;
        // A fixed-width facet, or a call that consumed nothing, must convert every character to
        // exactly width_ bytes each; a variable-width facet may stop early, for instance when
        // bytes_ is full, and the loop continues from where it stopped.
        if ((consumed != count || produced != consumed * width_) && (fixed_width_ || consumed == 0))
            return fail_writing();
        if (produced > 0 && file_->write(bytes_, static_cast<int>(produced)) != produced)
            return fail_writing();
        begin += consumed;
    }
    // A flush request (eof) returns a non-eof value, which sync and leave_phase read as success.
    return traits::eq_int_type(c, traits::eof()) ? traits::not_eof(c) : c;
}

// Inside the get area the pointer steps back; a matching character or eof only moves it, a
// different character overwrites the buffered one.
BasicFileBuf::int_type BasicFileBuf::pbackfail(int_type c) {
    if (!reading_) return traits::eof();
    const bool is_eof = traits::eq_int_type(c, traits::eof());
    if (gptr() && gptr() > eback()) {
        gbump(-1);
        if (is_eof || traits::eq(traits::to_char_type(c), *gptr())) return traits::to_int_type(*gptr());
        *gptr() = traits::to_char_type(c);
        return c;
    }
    // One character only goes back before the buffered text.
    if (is_eof || in_putback_) return traits::eof();
    // The get area is saved so underflow or leave_phase can return to it once the put-back
    // character is used; in_putback_ blocks a second one.
    saved_eback_ = eback();
    saved_gptr_ = gptr();
    saved_egptr_ = egptr();
    putback_slot_ = traits::to_char_type(c);
    setg(&putback_slot_, &putback_slot_, &putback_slot_ + 1);
    in_putback_ = true;
    return c;
}

// -1 tells the stream that reading will fail. A variable-width conversion gives no character count
// from bytes, so it reports 0; otherwise the bytes from the position to the end, e.g. 60 for size
// 100 at position 40.
std::streamsize BasicFileBuf::showmanyc() {
    if (!file_ || !file_->is_open() || writing_ || failed_) return -1;
    if (in_putback_) return egptr() - gptr();
    if (!fixed_width_ && !no_conversion_) return 0;
    const int position = file_->seek(0, 1);
    if (position < 0) return 0;
    const std::int64_t left = static_cast<std::int64_t>(file_->size()) - position;
    return left > 0 ? static_cast<std::streamsize>(left) : 0;
}

// Adds the characters in the get area (or the put-back slot plus the saved area), the pending
// bytes and the bytes left in the file: 10 characters, 3 pending bytes and a 200-byte file at
// position 150 give 63.
std::int64_t BasicFileBuf::remaining() {
    if (!file_ || !file_->is_open() || failed_) return -1;
    std::int64_t buffered = 0;
    if (in_putback_) buffered += (egptr() - gptr()) + (saved_egptr_ - saved_gptr_);
    else if (reading_ && gptr()) buffered += egptr() - gptr();
    if (reading_) buffered += pending_end_ - pending_begin_;
    const int position = file_->seek(0, 1);
    if (position < 0) return -1;
    std::int64_t left = static_cast<std::int64_t>(file_->size()) - position;
    if (left < 0) left = 0;
    // Every character takes at least one byte, so bytes bound characters.
    return buffered + left;
}

// Restoring the saved area makes gptr and eback refer to the real buffer again before seekoff
// measures offsets.
bool BasicFileBuf::leave_phase() {
    if (writing_) {
        if (traits::eq_int_type(overflow(traits::eof()), traits::eof())) {
            failed_ = true;
            return false;
        }
    }
    if (in_putback_) {
        in_putback_ = false;
        setg(saved_eback_, saved_gptr_, saved_egptr_);
    }
    return true;
}

// Clears failed_ as well; conversion states are left for the callers to set.
void BasicFileBuf::reset_buffer() {
    reading_ = writing_ = failed_ = in_putback_ = false;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    pending_begin_ = pending_end_ = bytes_;
}

// A non-zero offset needs fixed width in binary mode, since a CR LF pair or a variable-width
// character makes character and byte offsets differ; output is flushed before any position is
// taken.
BasicFileBuf::pos_type BasicFileBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                             std::ios_base::openmode) {
    const pos_type invalid(off_type(-1));
    if (!file_ || !file_->is_open()) return invalid;
    if (off != 0 && !(fixed_width_ && binary())) return invalid;
    if (!leave_phase()) return invalid;

    if (dir == std::ios_base::cur && reading_) {
        const int file_position = file_->seek(0, 1);
        if (file_position < 0) return invalid;
        const int mode = file_->mode();
        if (fixed_width_ || no_conversion_) {
            std::int64_t unread_bytes = 0;
            if (gptr()) {
                const std::ptrdiff_t unread = egptr() - gptr();
                // In text mode each unread line feed stands for two bytes: five unread characters
                // with two line feeds are seven file bytes.
                unread_bytes = no_conversion_
                                   ? AbstractFile::text_size(mode, gptr(), static_cast<int>(unread))
                                   : unread * width_;
            }
            unread_bytes += pending_end_ - pending_begin_;
            // The file is ahead of the reader by the unread bytes: at 4,096 with 100 unread
            // characters of width 1 and none pending, the position is 3,996.
            const std::int64_t logical = file_position - unread_bytes;
            if (off == 0) return pos_type(off_type(logical));
            // A target inside the get area only moves gptr: from 3,996, an offset of -10 gives
            // 3,986 without touching the file.
            if (gptr() && off >= eback() - gptr() && off <= egptr() - gptr()) {
                gbump(static_cast<int>(off));
                return pos_type(off_type(logical + off * width_));
            }
            const std::int64_t target = logical + off * width_;
            if (target < 0 || target > 0x7FFFFFFF) return invalid;
            const int moved = file_->seek(static_cast<int>(target), 0);
            reset_buffer();
            if (moved < 0) return invalid;
            pos_type result{off_type(moved)};
            // The position carries write_state_ so a later seekpos can restore it.
            result.state(write_state_);
            return result;
        }
        // Variable width: the facet tells how many bytes the characters used
        // so far came from.
        std::int64_t used_bytes = 0;
        if (gptr()) {
            // Only an offset of 0 reaches this path; length() decodes from the start of the byte
            // buffer, with the state saved before this area, as many characters as were consumed.
            std::mbstate_t state = area_state_;
            used_bytes = facet_->length(state, bytes_, pending_begin_,
                                        static_cast<std::size_t>(gptr() - eback()));
        }
        // The bytes from there to pending_end_, with a CR added per line feed in text mode, are
        // the ones the reader has not reached yet.
        const int unread_size =
            AbstractFile::text_size(mode, bytes_ + used_bytes,
                                    static_cast<int>(pending_end_ - (bytes_ + used_bytes)));
        return pos_type(off_type(file_position - unread_size));
    }

    // Every other case seeks the file directly: off counts characters, so 3 characters of width 4
    // move 12 bytes.
    int origin = 0;
    if (dir == std::ios_base::cur) origin = 1;
    else if (dir == std::ios_base::end) origin = 2;
    const std::int64_t offset = static_cast<std::int64_t>(off) * width_;
    // AbstractFile::seek takes an int offset.
    if (offset < INT32_MIN || offset > INT32_MAX) return invalid;
    const int moved = file_->seek(static_cast<int>(offset), origin);
    // The buffer is reset even when the seek failed.
    reset_buffer();
    if (moved < 0) return invalid;
    pos_type result{off_type(moved)};
    result.state(write_state_);
    return result;
}

// Flushes, seeks to the byte position, and puts pos's conversion state in write_state_, which
// enter_reading also copies into read_state_; it returns pos, not the file's reported position.
BasicFileBuf::pos_type BasicFileBuf::seekpos(pos_type pos, std::ios_base::openmode) {
    const pos_type invalid(off_type(-1));
    if (!file_ || !file_->is_open() || !leave_phase()) return invalid;
    const off_type target = off_type(pos);
    if (target < 0 || target > INT32_MAX) return invalid;
    const int moved = file_->seek(static_cast<int>(target), 0);
    write_state_ = pos.state();
    reset_buffer();
    if (moved < 0) return invalid;
    return pos;
}

// Honoured only before the buffers are made or a phase starts. A one-character buffer leaves an
// empty put area, so overflow writes each character as it comes.
std::streambuf* BasicFileBuf::setbuf(char* buffer, std::streamsize size) {
    if (buffer_chosen_ || reading_ || writing_) return this;
    if (buffer && size > 0) {
        chars_ = buffer;
        chars_end_ = buffer + size;
        owns_buffer_ = false;
        buffer_chosen_ = true;
    } else if (!buffer && size == 0) {
        char_capacity_ = 1;
        buffer_chosen_ = true;
    }
    return this;
}

// Only output needs flushing; -1 reports a failed write.
int BasicFileBuf::sync() {
    if (writing_ && traits::eq_int_type(overflow(traits::eof()), traits::eof())) return -1;
    return 0;
}

// Ignored once a phase began or after a failure.
void BasicFileBuf::imbue(const std::locale& locale) {
    if (reading_ || writing_ || failed_) return;
    if (bytes_) {
        // The byte buffer was sized for the old facet.
        delete[] bytes_;
        bytes_ = bytes_end_ = pending_begin_ = pending_end_ = nullptr;
    }
    take_facet(locale);
}

// The file is closed even when the flush failed; both conversion states are cleared for the next
// file.
BasicFileBuf* BasicFileBuf::close_file() {
    bool ok = true;
    if (writing_ && traits::eq_int_type(overflow(traits::eof()), traits::eof())) ok = false;
    if (!file_ || !file_->close()) ok = false;
    reset_buffer();
    read_state_ = write_state_ = std::mbstate_t{};
    return ok ? this : nullptr;
}

// The buffer works on the File it holds.
FileBuf::FileBuf() { set_file(&file_); }

// A failed attach is not reported here; is_open() shows it.
FileBuf::FileBuf(platform::FileHandle handle, int mode) {
    set_file(&file_);
    file_.attach(handle, mode);
}

// Closing flushes pending output before the File is destroyed.
FileBuf::~FileBuf() {
    if (file_.is_open()) close();
}

FileBuf* FileBuf::open(const char* path, int mode) {
    return file_.open(path, mode) ? this : nullptr;
}

FileBuf* FileBuf::close() { return close_file() ? this : nullptr; }

}  // namespace vetra::io
