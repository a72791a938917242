// Compact renderings of mail documents for table-driven tests.
#pragma once

#include "mail/reader/mail_document.h"

#include <QStringList>
#include <ctime>

namespace plaza::mailtest {

// CPU time of the calling thread in microseconds: what the work itself cost, whatever else
// runs on the machine beside it.
inline qint64 threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// A stopwatch of the calling thread's CPU time, in the shape of QElapsedTimer: bounds on the
// cost of work done on this thread hold on a busy machine too.
class CpuClock {
public:
    void start() { m_start = threadCpuMicros(); }
    void restart() { start(); }
    qint64 elapsed() const { return (threadCpuMicros() - m_start) / 1000; }

private:
    qint64 m_start = threadCpuMicros();
};

// Runs as text with markers: *bold* /italic/ _underline_ ~strike~ `code` and [text](link).
inline QString runs(const PlazaMailRuns& rs) {
    QString out;
    for (const PlazaMailRun& r : rs) {
        QString t = r.text;
        if (r.style.has(PlazaMailStyle::code)) t = u'`' + t + u'`';
        if (r.style.has(PlazaMailStyle::strikethrough)) t = u'~' + t + u'~';
        if (r.style.has(PlazaMailStyle::underline)) t = u'_' + t + u'_';
        if (r.style.has(PlazaMailStyle::italic)) t = u'/' + t + u'/';
        if (r.style.has(PlazaMailStyle::bold)) t = u'*' + t + u'*';
        if (r.link) t = u'[' + t + QStringLiteral("](") + r.link->toString(QUrl::FullyEncoded) + u')';
        out += t;
    }
    return out;
}

inline QString blocks(const PlazaMailBlocks& bs);

inline QString block(const PlazaMailBlock& b) {
    switch (b.kind) {
    case PlazaMailBlock::paragraph: return QStringLiteral("P{") + runs(b.runs) + u'}';
    case PlazaMailBlock::heading: return QStringLiteral("H%1{").arg(b.level) + runs(b.runs) + u'}';
    case PlazaMailBlock::list: {
        QStringList items;
        for (const PlazaMailBlocks& i : b.items) items.append(blocks(i));
        return (b.ordered ? QStringLiteral("OL%1[").arg(b.start) : QStringLiteral("UL[")) + items.join(u'|') + u']';
    }
    case PlazaMailBlock::quote: return QStringLiteral("Q[") + blocks(b.blocks) + u']';
    case PlazaMailBlock::preformatted: return QStringLiteral("PRE{") + b.text + u'}';
    case PlazaMailBlock::table: {
        QStringList rows;
        for (const auto& row : b.tableData.rows) {
            QStringList cells;
            for (const PlazaMailRuns& c : row) cells.append(runs(c));
            rows.append(cells.join(u'|'));
        }
        return QStringLiteral("T%1[").arg(b.tableData.headerRows) + rows.join(u'/') + u']';
    }
    case PlazaMailBlock::image: {
        const PlazaMailImage& i = b.imageData;
        QString src;
        switch (i.source.kind) {
        case PlazaMailImageSource::remote: src = i.source.url.toString(); break;
        case PlazaMailImageSource::cid: src = QStringLiteral("cid:") + i.source.contentID; break;
        case PlazaMailImageSource::embedded: src = QStringLiteral("data:%1").arg(i.source.data.size()); break;
        case PlazaMailImageSource::unsupported: src = QStringLiteral("unsupported"); break;
        }
        QString out = QStringLiteral("IMG{") + src;
        if (!i.alt.isEmpty()) out += QStringLiteral(" alt=") + i.alt;
        if (i.width) out += QStringLiteral(" w=%1").arg(*i.width);
        if (i.height) out += QStringLiteral(" h=%1").arg(*i.height);
        if (i.link) out += QStringLiteral(" link=") + i.link->toString();
        return out + u'}';
    }
    case PlazaMailBlock::signature: return QStringLiteral("SIG[") + blocks(b.blocks) + u']';
    case PlazaMailBlock::rule: return QStringLiteral("HR");
    }
    return {};
}

inline QString blocks(const PlazaMailBlocks& bs) {
    QStringList out;
    for (const PlazaMailBlock& b : bs) out.append(block(b));
    return out.join(u' ');
}

}  // namespace plaza::mailtest
