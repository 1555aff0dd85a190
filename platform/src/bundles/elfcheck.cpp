// elfcheck.cpp - a bundle's executable is checked before the system loader
// maps it.
//
// The loader maps the file's segments as they are described; a segment that
// reaches past the end of a truncated file is mapped all the same, and the
// first touch of it ends the process with a bus error. So every table and
// segment the header describes must lie inside the file.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "BundleImpl.h"

namespace {

#if defined(__x86_64__)
// Decides from the ELF header and program headers whether a file can be handed to dlopen, without
// mapping or running any of it. CheckLoadableFile first matches the file's class, byte order,
// processor and type against this build, then uses fits to hold each described range against the
// file's size. Later checks rely on earlier ones, so their order matters.
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#else
constexpr uint16_t kMachine = EM_NONE;  // not checked
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kByteOrder = ELFDATA2MSB;
#endif

// [offset, offset + count * size) lies within a file of fileSize bytes.
bool fits(uint64_t offset, uint64_t count, uint64_t size, uint64_t fileSize) {
    // Tested before multiplying, because a wrapped product would look small: 2^33 entries of 2^32
    // bytes would come out as 0.
    if (size && count > UINT64_MAX / size) return false;
    const uint64_t length = count * size;
    // Compares with the room left instead of adding, so a huge offset cannot wrap. In a file of
    // 1000 bytes, offset 900 with length 100 fits and 101 does not.
    return offset <= fileSize && length <= fileSize - offset;
}

bool readAt(int fd, void* out, size_t size, uint64_t offset) {
    auto* p = static_cast<char*>(out);
    // pread may deliver less than asked, so the loop goes on until all has arrived. An interrupted
    // call is repeated; the end of the file counts as failure.
    while (size) {
        const ssize_t n = ::pread(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

std::string truncated(const std::string& file, uint64_t size, const std::string& what) {
    return file + ": the file is truncated or damaged (" + std::to_string(size) +
           " bytes, but its " + what + " lies past the end)";
}

}  // namespace

bool platform::CheckLoadableFile(const std::string& file, std::string& why) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = file + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    Elf64_Ehdr h{};
    // Asked of the open descriptor, so the size and the bytes read belong to the same file even if
    // the path is replaced meanwhile.
    const bool statted = ::fstat(fd, &st) == 0;
    const uint64_t size = statted ? uint64_t(st.st_size) : 0;
    // Closes the descriptor, so every return from here on goes through it exactly once. On success
    // why is left unchanged.
    auto done = [&](bool ok, std::string text = "") {
        ::close(fd);
        if (!ok) why = std::move(text);
        return ok;
    };
    if (!statted || !S_ISREG(st.st_mode)) return done(false, file + ": not a regular file");
    if (size < sizeof h || !readAt(fd, &h, sizeof h, 0) ||
        std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0)
        return done(false,
                    file + ": not a shared library (no ELF header)" +
                        std::string(size < sizeof h ? "; the file is " + std::to_string(size) +
                                                          " bytes, too short for one"
                                                    : ""));
    // Class and byte order are single bytes and are tested first; wider fields such as e_machine
    // read correctly only once these match.
    if (h.e_ident[EI_CLASS] != ELFCLASS64 || h.e_ident[EI_DATA] != kByteOrder ||
        (kMachine != EM_NONE && h.e_machine != kMachine))
        return done(false, file + ": built for another kind of processor");
    if (h.e_type != ET_DYN) return done(false, file + ": not a shared library");
    // The table is read straight into an array of Elf64_Phdr, so the entry size must be exactly
    // that.
    if (h.e_phnum == 0 || h.e_phentsize != sizeof(Elf64_Phdr))
        return done(false, file + ": damaged (no program headers)");
    if (!fits(h.e_phoff, h.e_phnum, h.e_phentsize, size))
        return done(false, truncated(file, size, "program header table"));

    // e_phnum has 16 bits, which bounds this allocation to 65535 entries.
    std::vector<Elf64_Phdr> segments(h.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), h.e_phoff))
        return done(false, file + ": cannot read its program headers");
    for (size_t i = 0; i < segments.size(); ++i) {
        const Elf64_Phdr& s = segments[i];
        if (s.p_type != PT_LOAD && s.p_type != PT_DYNAMIC && s.p_type != PT_INTERP) continue;
        // Measured by p_filesz, not p_memsz: memory beyond the file's part of a segment is
        // zero-filled and needs no bytes here.
        if (!fits(s.p_offset, 1, s.p_filesz, size))
            return done(false, truncated(file, size,
                                         "segment " + std::to_string(i + 1) + " (bytes " +
                                             std::to_string(s.p_offset) + " to " +
                                             std::to_string(s.p_offset + s.p_filesz) + ")"));
    }
    // An offset of 0 means there is no section table. Loading does not need the table, but linkers
    // usually put it near the end of the file, where a cut shows first.
    if (h.e_shoff && !fits(h.e_shoff, h.e_shnum, h.e_shentsize, size))
        return done(false, truncated(file, size, "section table"));
    return done(true);
}
