/*
 * Reads a compound file into a flat list of entries and writes such a list back, using libgsf.
 * Read walks the storage tree depth first and gives each entry a slash-separated path; Write
 * rebuilds the tree from those paths. The sector size and class ids read are the ones written.
 */
#include "odbc/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <map>
#include <mutex>

namespace rvk::odbc {

namespace {

void Init() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Calls itself for each storage, with that storage's path and a slash as the prefix, so stream B
// in storage A becomes "A/B". On failure, out keeps the entries gathered so far.
bool ReadChildren(GsfInfile* folder, const std::string& prefix, std::vector<CompoundEntry>& out,
                  std::string& error) {
    const int n = gsf_infile_num_children(folder);
    for (int i = 0; i < n; ++i) {
        GsfInput* child = gsf_infile_child_by_index(folder, i);
        if (!child) {
            error = "damaged compound file";
            return false;
        }
        CompoundEntry entry;
        entry.path = prefix + gsf_input_name(child);
        // libgsf gives streams the infile type as well; a child count below zero tells them apart.
        const bool storage =
            GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
        bool ok = true;
        if (storage) {
            entry.storage = true;
            gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child), entry.classId);
            // The storage goes in before its contents, the order Write depends on.
            out.push_back(entry);
            ok = ReadChildren(GSF_INFILE(child), entry.path + "/", out, error);
        } else {
            const gsf_off_t size = gsf_input_size(child);
            entry.bytes.resize(size_t(size));
            if (size > 0 &&
                !gsf_input_read(child, size, reinterpret_cast<guint8*>(entry.bytes.data()))) {
                error = "damaged stream " + entry.path;
                ok = false;
            }
            out.push_back(std::move(entry));
        }
        // Released before the result is tested, so that a failure does not leak the child.
        g_object_unref(child);
        if (!ok) return false;
    }
    return true;
}

} // namespace

bool CompoundFile::Read(const std::string& bytes, std::string& error) {
    Init();
    entries.clear();
    static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The length test also covers the two header bytes read below.
    if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
        error = "not a compound file";
        return false;
    }
    // A little-endian exponent: bytes 0C 00 give 12, and 2 to the power 12 is 4096. Other values
    // count as 512.
    const unsigned shift = uint8_t(bytes[0x1E]) | (uint8_t(bytes[0x1F]) << 8);
    sectorSize = shift == 12 ? 4096 : 512;
    // FALSE leaves the buffer with the caller, so bytes must outlive root; both uses end within
    // this call.
    GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                           gsf_off_t(bytes.size()), FALSE);
    GError* gerror = nullptr;
    GsfInfile* root = gsf_infile_msole_new(input, &gerror);
    // The root holds its own reference to the input.
    g_object_unref(input);
    if (!root) {
        error = std::string("damaged compound file") +
                (gerror && gerror->message ? std::string(": ") + gerror->message : "");
        if (gerror) g_error_free(gerror);
        return false;
    }
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(root), rootClassId);
    const bool ok = ReadChildren(root, "", entries, error);
    g_object_unref(root);
    return ok;
}

std::string CompoundFile::Write() const {
    Init();
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* root = gsf_outfile_msole_new_full(sink, guint(sectorSize), 64);
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), rootClassId);
    // Starts with the root under the empty path, the parent of entries without a slash. Keys are
    // sorted, so "A" precedes "A/B" and the backward walk below closes the inner one first.
    std::map<std::string, GsfOutfile*> storages{{"", root}};
    for (const CompoundEntry& entry : entries) {
        const size_t slash = entry.path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : entry.path.substr(0, slash);
        const std::string name =
            slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
        // A parent not yet created sends the entry to the root, so storages must precede their
        // contents in entries.
        GsfOutfile* folder = storages.count(parent) ? storages[parent] : root;
        GsfOutput* child = gsf_outfile_new_child(folder, name.c_str(), entry.storage);
        if (entry.storage) {
            gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child), entry.classId);
            // Stays open, because later entries may belong inside it.
            storages[entry.path] = GSF_OUTFILE(child);
            continue;
        }
        if (!entry.bytes.empty())
            gsf_output_write(child, entry.bytes.size(),
                             reinterpret_cast<const guint8*>(entry.bytes.data()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    // Storages close after what they hold, the deepest first.
    for (auto it = storages.rbegin(); it != storages.rend(); ++it) {
        if (it->second == root) continue;
        gsf_output_close(GSF_OUTPUT(it->second));
        g_object_unref(it->second);
    }
    // The root closes last, and only then is the memory sink complete enough to copy.
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    std::string bytes(
        reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink))),
        size_t(gsf_output_size(sink)));
    g_object_unref(sink);
    return bytes;
}

// Finds streams only, ignoring case, and returns the first match. The pointer aims into entries,
// so it is good only until that list changes.
CompoundEntry* CompoundFile::Find(const std::string& path) {
    for (CompoundEntry& entry : entries)
        if (!entry.storage && strcasecmp(entry.path.c_str(), path.c_str()) == 0) return &entry;
    return nullptr;
}

} // namespace rvk::odbc
