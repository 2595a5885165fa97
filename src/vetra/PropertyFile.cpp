// The property manager's own file on an object stream: after the stream's
// header, a reserved word, the set count and each set (in name order) with its
// properties (in list order), names and values as u32-length strings.
//
// Saving writes a temporary file and renames it over the old one only when
// every byte is out, so a failed save never destroys the last good file.
// Loading a damaged file keeps it aside (".bad") and leaves the manager empty.
#include "vetra/Property.h"

#include "vetra/File.h"
#include "vetra/LogChannels.h"
#include "vetra/Path.h"
#include "vetra/PropertyHolder.h"
#include "vetra/Stream.h"

#include <cstdio>

namespace vetra::properties {

namespace {

constexpr int write_mode = 18;  // out | trunc; the stream adds binary
constexpr int read_mode = 1;    // in
constexpr std::uint32_t stream_mask = 13;

std::string disk_path(const char* file_name) {
    std::string path = file_name != nullptr ? file_name : "";
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

}  // namespace

void PropertyManager::save_object_stream(const char* file_name) {
    const std::string path = disk_path(file_name);
    const std::string temp = path + ".tmp";
    create_directories(path.c_str());

    // A failure to open reaches the caller; opening writes the header.
    io::OFStream out(temp.c_str(), write_mode, stream_mask);
    try {
        out << std::uint32_t{0} << static_cast<std::uint32_t>(sets_.size());
        for (const auto& entry : sets_) {
            const Properties& set = *entry.second;
            out << set.name() << static_cast<std::uint32_t>(set.property_list().size());
            for (const Property* property : set.property_list()) out << property->name() << property->value();
        }
        out.close();
    } catch (const std::exception& e) {
        try {
            out.close();
        } catch (...) {
        }
        delete_file(temp.c_str());
        io_error_log << "property file not saved, the old one is kept: " << path << ": " << e.what();
        return;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        delete_file(temp.c_str());
        io_error_log << "property file not saved, the old one is kept: " << path;
    }
}

void PropertyManager::load_object_stream(const char* file_name) {
    const std::string path = disk_path(file_name);
    // A failure to open or a wrong header reaches the caller; opening checks
    // the header.
    io::IFStream in(path.c_str(), read_mode, stream_mask);
    try {
        std::uint32_t reserved = 0;
        std::uint32_t raw_count = 0;
        in >> reserved >> raw_count;
        // Counted as signed: a negative count reads no sets.
        const std::int32_t set_count = static_cast<std::int32_t>(raw_count);
        // A set takes at least its name's length and its property count.
        if (set_count > 0 && !in.check_available(static_cast<std::uint64_t>(set_count), 8, "property sets"))
            throw io::Failure("bad set count");
        for (std::int32_t i = 0; i < set_count; ++i) {
            std::string name;
            in >> name;
            if (find_set(name) != nullptr) remove_set(name);
            PropertiesPtr set(new Properties(name));
            set->manager_ = this;
            sets_[name] = set;
            std::uint32_t property_count = 0;
            in >> property_count;
            if (!in.check_available(property_count, 8, "properties")) throw io::Failure("bad property count");
            for (std::uint32_t k = 0; k < property_count; ++k) {
                std::string property_name;
                std::string value;
                in >> property_name >> value;
                set->add(PropertyPtr(new Property(property_name, value)));
            }
        }
        in.close();
    } catch (const std::exception& e) {
        in.close();
        discard_sets();
        const std::string aside = path + ".bad";
        std::rename(path.c_str(), aside.c_str());
        io_error_log << "damaged property file moved aside: " << path << " -> " << aside << ": " << e.what();
    }
}

}  // namespace vetra::properties
