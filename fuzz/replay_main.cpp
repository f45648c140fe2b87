// Replays committed inputs through the fuzz entry points, built with the normal compiler, so that
// the corpus and every input that once crashed a target stay fine (run by CTest).
//
//   fuzz_replay <target> <corpus folder> [<crash folder>]
//
// The corpus folder must hold at least one input; the crash folder may be missing. A broken
// promise aborts the program after naming the input.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <cstring>

#define VARDEK_FUZZ_TARGET(name, entry) int entry(const uint8_t *data, size_t size);
#include "fuzz_targets.inc"
#undef VARDEK_FUZZ_TARGET

namespace {

struct Target {
    const char *name;
    int (*entry)(const uint8_t *, size_t);
};

const Target targets[] = {
#define VARDEK_FUZZ_TARGET(name, entry) {#name, &entry},
#include "fuzz_targets.inc"
#undef VARDEK_FUZZ_TARGET
};

// The inputs of a folder in name order (files only, hidden ones left out).
QStringList inputsIn(const QString &folder)
{
    QStringList files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        files << info.absoluteFilePath();
    }
    return files;
}

bool replay(const Target &target, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray input = file.readAll();
    std::printf("%s %s (%lld bytes)\n", target.name, qPrintable(QFileInfo(path).fileName()),
                static_cast<long long>(input.size()));
    std::fflush(stdout);
    target.entry(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <corpus folder> [<crash folder>]\n");
        return 2;
    }
    const Target *target = nullptr;
    for (const Target &candidate : targets) {
        if (std::strcmp(candidate.name, argv[1]) == 0) {
            target = &candidate;
        }
    }
    if (!target) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }
    const QStringList corpus = inputsIn(QString::fromLocal8Bit(argv[2]));
    if (corpus.isEmpty()) {
        std::fprintf(stderr, "the corpus %s holds no input\n", argv[2]);
        return 1;
    }
    const QStringList crashes = argc > 3 ? inputsIn(QString::fromLocal8Bit(argv[3])) : QStringList();
    for (const QString &path : corpus + crashes) {
        if (!replay(*target, path)) {
            return 1;
        }
    }
    std::printf("%s: %lld corpus inputs and %lld crash reproducers replayed\n", target->name,
                static_cast<long long>(corpus.size()), static_cast<long long>(crashes.size()));
    return 0;
}
