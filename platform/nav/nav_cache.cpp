#include "platform/nav/nav_cache.h"

#include "platform/core/log.h"
#include "platform/core/text_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace ho {

namespace {

constexpr char file_magic[8] = {'H', 'O', 'N', 'A', 'V', 'M', 'S', 'H'};
// Bumped whenever the bake changes what the same content gives.
constexpr std::uint32_t bake_version = 1;

// Written and read as raw bytes, so this layout is the file format: 40 bytes in the machine's own
// byte order. `reserved` fills the gap that alignment would otherwise leave before `key`.
struct FileHeader {
    char magic[8];
    std::uint32_t version;
    std::uint32_t reserved;
    std::uint64_t key;
    std::uint64_t size;
    std::uint64_t checksum;
};

// FNV-1a taken eight bytes at a time (a level's geometry is megabytes, hashed on every load), with
// the high bits folded down after each step so every input bit reaches the whole word.
class Fnv {
public:
    // Whole words first, then the rest byte by byte: 11 bytes make one word and three single
    // steps. memcpy is used because `data` need not be aligned for a 64-bit read.
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            mix(word);
        }
        for (; i < size; ++i) mix(p[i]);
    }
    template <typename T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    template <typename T>
    void all(const std::vector<T>& v) {
        // The length goes in first, so an element moved from the end of one vector to the start of
        // the next changes the hash.
        value(v.size());
        bytes(v.data(), v.size() * sizeof(T));
    }
    std::uint64_t get() const { return hash_; }

private:
    void mix(std::uint64_t v) {
        hash_ = (hash_ ^ v) * 0x100000001b3ULL;
        hash_ ^= hash_ >> 29;
    }

    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

std::uint64_t checksum(const std::vector<std::uint8_t>& data) {
    Fnv f;
    f.bytes(data.data(), data.size());
    return f.get();
}

// Scene names may hold anything; the file's name keeps letters, digits, '-' and '_'.
std::string file_stem(const std::string& name) {
    std::string out;
    for (char c : name) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return out.empty() ? std::string("scene") : out;
}

// The key is padded to sixteen digits; forget_oldest counts on that length.
std::filesystem::path cache_file(const std::filesystem::path& folder, const std::string& name, std::uint64_t key) {
    return folder / fmt::format("{}-{:016x}.navmesh", file_stem(name), key);
}

// Beyond any level's mesh (a few megabytes), and a bound on what a damaged or foreign file costs.
constexpr std::size_t max_cache_file_bytes = std::size_t{256} << 20;

// A file that is not a good cache of this content is in the way of the one the bake writes next; a
// folder in its place is left alone (it is someone's, and the write will say it cannot replace it).
void remove_bad_file(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(file, ec))) return;
    std::filesystem::remove(file, ec);
}

// The cached mesh, or null: missing quietly, damaged with one error line (and the file removed).
std::shared_ptr<NavMesh> read_cached(const std::filesystem::path& file, std::uint64_t key) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return nullptr;
    std::string why;
    std::shared_ptr<NavMesh> mesh;
    if (auto text = read_text_file(file, why, max_cache_file_bytes))
        mesh = nav_mesh_from_cache_file(std::vector<std::uint8_t>(text->begin(), text->end()), key, why);
    if (!mesh) {
        log_error("navigation cache '{}' cannot be read ({}); the mesh is baked again", file.string(), why);
        remove_bad_file(file);
        return nullptr;
    }
    // Read now: the last to be forgotten.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), ec);
    return mesh;
}

// A scene's levels may switch different objects on, so a scene keeps a few meshes; beyond that the
// ones read or written longest ago go.
void forget_oldest(const std::filesystem::path& folder, const std::string& name) {
    const std::string prefix = file_stem(name) + "-";
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        // "<stem>-" and sixteen hex digits of key and ".navmesh": another scene's stem cannot match.
        if (file.rfind(prefix, 0) != 0 || entry.path().extension() != ".navmesh" ||
            file.size() != prefix.size() + 16 + 8)
            continue;
        files.emplace_back(entry.last_write_time(ec), entry.path());
    }
    if (files.size() <= nav_cache_meshes_per_scene) return;
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The list is sorted newest first, so with 14 files and a limit of 12 the ones at index 12 and
    // 13 go.
    for (std::size_t i = nav_cache_meshes_per_scene; i < files.size(); ++i) std::filesystem::remove(files[i].second, ec);
}

void write_cached(const std::filesystem::path& folder, const std::string& name, std::uint64_t key, const NavMesh& mesh) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = cache_file(folder, name, key);
    const std::vector<std::uint8_t> bytes = nav_cache_file_bytes(mesh.to_bytes(), key);
    // Written beside it and moved into place, so a run that dies halfway leaves no half file.
    std::filesystem::path partial = file;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            log_error("navigation cache '{}' cannot be written; the next load bakes again", file.string());
            out.close();
            std::filesystem::remove(partial, ec);
            return;
        }
    }
    std::filesystem::rename(partial, file, ec);
    if (ec) log_error("navigation cache '{}' cannot be written ({}); the next load bakes again", file.string(), ec.message());
    forget_oldest(folder, name);
}

}  // namespace

std::unique_ptr<NavMesh> nav_mesh_from_cache_file(const std::vector<std::uint8_t>& file, std::uint64_t key,
                                                  std::string& why) {
    FileHeader h{};
    if (file.size() < sizeof h) {
        why = "it is cut short";
        return nullptr;
    }
    std::memcpy(&h, file.data(), sizeof h);
    if (std::memcmp(h.magic, file_magic, sizeof file_magic) != 0 || h.version != bake_version)
        why = "it is not a cached mesh of this version";
    else if (h.key != key)
        why = "it was baked from other content";
    else if (h.size != file.size() - sizeof h)
        why = "it is cut short";
    if (!why.empty()) return nullptr;
    const std::vector<std::uint8_t> tile(file.begin() + static_cast<std::ptrdiff_t>(sizeof h), file.end());
    if (checksum(tile) != h.checksum) {
        why = "its contents are damaged";
        return nullptr;
    }
    return NavMesh::from_bytes(tile, why);
}

std::vector<std::uint8_t> nav_cache_file_bytes(const std::vector<std::uint8_t>& tile, std::uint64_t key) {
    FileHeader h{};
    std::memcpy(h.magic, file_magic, sizeof file_magic);
    h.version = bake_version;
    h.key = key;
    h.size = tile.size();
    h.checksum = checksum(tile);
    // Sized once and copied into: an insert after the header made the optimiser see a copy past it.
    std::vector<std::uint8_t> bytes(sizeof h + tile.size());
    std::memcpy(bytes.data(), &h, sizeof h);
    if (!tile.empty()) std::memcpy(bytes.data() + sizeof h, tile.data(), tile.size());
    return bytes;
}

// Floats are hashed by their bits, so even a change in the last digit gives another key.
std::uint64_t nav_content_key(const NavGeometry& geometry, const NavBakeSettings& s) {
    Fnv f;
    f.value(bake_version);
    f.all(geometry.vertices);
    f.all(geometry.triangles);
    f.all(geometry.areas);
    f.value(geometry.volumes.size());
    // Taken field by field: an outline is a vector, whose own bytes hold a pointer and not its
    // points.
    for (const NavGeometry::Volume& v : geometry.volumes) {
        f.all(v.outline);
        f.value(v.bottom);
        f.value(v.top);
        f.value(v.area);
    }
    // A setting added to the bake has to be listed here too, or a changed value would find the
    // mesh baked with the old one.
    for (float v : {s.cell_size, s.cell_height, s.agent_radius, s.agent_height, s.max_climb, s.max_slope,
                    s.min_region_area, s.detail_sample_distance, s.detail_max_error})
        f.value(v);
    return f.get();
}

NavCacheResult load_or_bake_nav_mesh(const NavGeometry& geometry, const NavBakeSettings& settings,
                                     const std::filesystem::path& folder, const std::string& name) {
    NavCacheResult result;
    const std::uint64_t key = nav_content_key(geometry, settings);
    if (!folder.empty()) {
        result.mesh = read_cached(cache_file(folder, name, key), key);
        if (result.mesh) {
            result.from_cache = true;
            return result;
        }
    }
    result.mesh = NavMesh::bake(geometry, settings, "'" + name + "'");
    // A bake that gives no mesh writes no file, so such content is baked again on the next load.
    if (result.mesh && !folder.empty()) write_cached(folder, name, key, *result.mesh);
    return result;
}

}  // namespace ho
