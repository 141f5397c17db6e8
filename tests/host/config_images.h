// BRINDEXT.DAT images for the tests, written from the file format (not from
// the program's structures, which the tests check against it): a 319-byte
// header, then 15 records of 256 bytes. The twin of tests/lib/config_images.py;
// CTest config_images.twins checks that both make the same bytes.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

namespace config_images {

constexpr size_t header_size = 319;
constexpr size_t record_size = 256;
constexpr size_t slots = 15;
constexpr size_t file_size = header_size + slots * record_size;
// A record's fields: name (27 bytes, NUL-terminated), friendly, the send
// command (112) and its two flags, the receive command (112) and its flags.
constexpr size_t name = 0, friendly = 27, send = 28, send_flags = 140, receive = 142, receive_flags = 254;
constexpr size_t name_size = 27, command_size = 112;

// Where a field of a slot (0 for A) is in the file.
constexpr size_t slot_at(int slot, size_t field = name)
{
    return header_size + static_cast<size_t>(slot) * record_size + field;
}

inline std::string header()
{
    std::string h = "Brindlecom external protocol configuration file, version 1.0\r\n\x1a";
    h.resize(header_size, '\0');
    return h;
}

// One slot; the flags are "name required" then "global filenames allowed".
inline std::string record(const std::string& name_text, const std::string& send_text = "",
                          const std::string& receive_text = "", char friendly_flag = 'N',
                          const std::string& send_flag_pair = "YN", const std::string& receive_flag_pair = "YN")
{
    std::string r(record_size, '\0');
    r.replace(name, name_text.size(), name_text);
    r[friendly] = friendly_flag;
    r.replace(send, send_text.size(), send_text);
    r.replace(send_flags, 2, send_flag_pair);
    r.replace(receive, receive_text.size(), receive_text);
    r.replace(receive_flags, 2, receive_flag_pair);
    return r;
}

inline std::string default_record()
{
    return record("       (Not defined)");
}

// A whole file: the header, `records` from slot A on, then defaults.
inline std::string table(const std::vector<std::string>& records = {})
{
    std::string f = header();
    for (const std::string& r : records) {
        f += r;
    }
    for (size_t i = records.size(); i < slots; ++i) {
        f += default_record();
    }
    return f;
}

inline std::string defaults()
{
    return table();
}

// A valid file whose 15 records tell their slots apart.
inline std::string lettered()
{
    std::vector<std::string> records;
    for (char slot = 'A'; slot <= 'O'; ++slot) {
        records.push_back(
            record(std::string("Protocol ") + slot, std::string("SEND ") + slot, std::string("RECV ") + slot));
    }
    return table(records);
}

// `image` with `data` written over a slot's field from its start.
inline std::string with_field(std::string image, int slot, size_t field, const std::string& data)
{
    image.replace(slot_at(slot, field), data.size(), data);
    return image;
}

// `image` with the slot's name overwritten by name + NUL, as the editors leave it.
inline std::string with_name(const std::string& image, int slot, const std::string& name_text)
{
    return with_field(image, slot, name, name_text + std::string(1, '\0'));
}

// A slot's name as the file holds it, up to its NUL.
inline std::string name_in(const std::string& image, int slot)
{
    const std::string field = image.substr(slot_at(slot), name_size);
    return field.substr(0, field.find('\0'));
}

}  // namespace config_images
