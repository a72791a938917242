// Writes the bank statement reader's seeds: ordinary statements, and the shapes that once took
// the reader quadratic time, each near the file limit, so that a return to it runs past the
// fuzzer's per-input time limit.
#include <QDir>
#include <QFile>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) return 1;
    auto write = [&](const QString& name, const QByteArray& body) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly)) f.write(body);
    };
    write(QStringLiteral("plain"), "Date,Description,Amount,Reference\n2026-12-01,Coffee,-4.50,R1\n12/02/2026,\"Acme, Inc\",\"$1,234.50\",\n");
    write(QStringLiteral("quoted"), "\xEF\xBB\xBF Amount ,DESCRIPTION,date\r\n(12.34),\"two\r\nlines \"\"quoted\"\"\",3/7/2025\r");
    const qsizetype limit = 899000;
    const QByteArray head = "Date,Description,Amount\n2026-12-01,\"";
    // A quoted field of carriage returns, closed at the very end.
    write(QStringLiteral("hostile-quoted-returns"), head + QByteArray(limit - head.size() - 5, '\r') + "\",1\n");
    // A quoted field of carriage returns never closed.
    write(QStringLiteral("hostile-unclosed-returns"), head + QByteArray(limit - head.size(), '\r'));
    // Doubled quotes without end.
    write(QStringLiteral("hostile-doubled-quotes"), head + QByteArray(limit - head.size(), '"'));
    // Many short lines past the row limit.
    write(QStringLiteral("hostile-rows"), "Date,Description,Amount\n" + QByteArray("2026-12-01,x,1\n").repeated(limit / 15));
    return 0;
}
