// The shipped program and every module it loads look for libraries only in the system's folders
// and in folders named from their own place ($ORIGIN): never in the folder the client was
// started from. An empty or relative entry in RUNPATH or RPATH is read by the loader as the
// current folder, where a saved attachment named like a library could wait.
#include "core/build_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// The RUNPATH and RPATH texts of a 64-bit little-endian ELF file; none when it is no such file.
std::optional<QStringList> searchPaths(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray elf = f.readAll();
    if (elf.size() < qsizetype(sizeof(Elf64_Ehdr)) || !elf.startsWith("\x7f" "ELF") || elf[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    Elf64_Ehdr eh;
    std::memcpy(&eh, elf.constData(), sizeof eh);
    const auto at = [&elf](quint64 offset, quint64 size) { return offset + size <= quint64(elf.size()); };
    QStringList out;
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        const quint64 off = eh.e_shoff + quint64(i) * eh.e_shentsize;
        if (!at(off, sizeof sh)) return std::nullopt;
        std::memcpy(&sh, elf.constData() + off, sizeof sh);
        if (sh.sh_type != SHT_DYNAMIC) continue;
        Elf64_Shdr strings;
        const quint64 soff = eh.e_shoff + quint64(sh.sh_link) * eh.e_shentsize;
        if (!at(soff, sizeof strings)) return std::nullopt;
        std::memcpy(&strings, elf.constData() + soff, sizeof strings);
        for (quint64 d = 0; d + sizeof(Elf64_Dyn) <= sh.sh_size; d += sizeof(Elf64_Dyn)) {
            Elf64_Dyn dyn;
            if (!at(sh.sh_offset + d, sizeof dyn)) return std::nullopt;
            std::memcpy(&dyn, elf.constData() + sh.sh_offset + d, sizeof dyn);
            if (dyn.d_tag == DT_NULL) break;
            if (dyn.d_tag != DT_RUNPATH && dyn.d_tag != DT_RPATH) continue;
            const quint64 s = strings.sh_offset + dyn.d_un.d_val;
            if (!at(s, 1)) return std::nullopt;
            out << QString::fromUtf8(elf.constData() + s);
        }
    }
    return out;
}

// Whether a search path entry names a folder that does not follow the current folder.
bool fixedFolder(const QString& entry) {
    return entry.startsWith(u'/') || entry == QLatin1String("$ORIGIN") || entry.startsWith(QLatin1String("$ORIGIN/")) ||
           entry == QLatin1String("${ORIGIN}") || entry.startsWith(QLatin1String("${ORIGIN}/"));
}

}  // namespace

TEST(ShippedSearchPath, TheProgramAndItsModulesNeverLookInTheCurrentFolder) {
    const QString bin = plazaTestBinDir();
    QStringList files{bin + QStringLiteral("/quill-plaza")};
    const QDir lib(bin + QStringLiteral("/../lib"));
    for (const QString& name : lib.entryList({QStringLiteral("libplaza_*.so")}, QDir::Files)) files << lib.filePath(name);
    ASSERT_GE(files.size(), 2) << "the modules were not found beside the program";
    // The reader itself: a made-up entry list is judged as the loader reads it.
    for (const char* bad : {"", ".", "lib", "./lib", "../lib"}) EXPECT_FALSE(fixedFolder(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"/usr/lib", "$ORIGIN", "$ORIGIN/../lib"}) EXPECT_TRUE(fixedFolder(QString::fromLatin1(good))) << good;
    for (const QString& file : files) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        const std::optional<QStringList> paths = searchPaths(file);
        ASSERT_TRUE(paths) << "not an ELF file the test can read";
        for (const QString& path : *paths)
            for (const QString& entry : path.split(u':')) EXPECT_TRUE(fixedFolder(entry)) << "search path \"" << path.toStdString() << '"';
    }
}
