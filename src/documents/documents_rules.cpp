/*
 * Turns document records into the texts, tones, widths and row choices that the desk and the board
 * show. The functions work from their arguments and keep nothing between calls; shareRepeatedTexts
 * alone changes what it is given. kindTexts is the common table behind typeSymbol and
 * emptyBoardText, and deskVisible takes its rows from deskVisibleRows, so the two cannot disagree.
 * Statuses are matched as exact, case-sensitive text.
 */
#include "documents/documents_rules.h"

#include "money/money_text.h"

#include <QLocale>
#include <QSet>
#include <algorithm>

// The initializer is positional, so its order must follow the field order of PlazaDocumentCard.
// Nearly all fields are QString, so a swapped pair would still compile.
PlazaDocumentCard PlazaDocumentCard::of(const PlazaDocumentSummary& s) {
    return PlazaDocumentCard{s.id, s.title, s.kind, s.template_, s.client_name, s.signer_name, s.status, s.updated_at, s.value};
}

// Fields the card does not hold, such as `source`, keep their defaults here, so the result suits
// the card helpers but does not replace the full record.
PlazaDocumentSummary PlazaDocumentCard::summary() const {
    PlazaDocumentSummary s;
    s.id = id;
    s.title = title;
    s.kind = kind;
    s.template_ = template_;
    s.client_name = client_name;
    s.signer_name = signer_name;
    s.status = status;
    s.updated_at = updated_at;
    s.value = value;
    return s;
}

namespace PlazaDocumentRules {

PlazaDocumentKindTexts kindTexts(std::optional<PlazaDocumentKind> kind) {
    if (!kind)
        return {QStringLiteral("Agreements"), QStringLiteral("Everything sent for signature, by stage."),
                QStringLiteral("New"), {}, QStringLiteral("signature")};
    switch (*kind) {
    case PlazaDocumentKind::worksheet:
        return {QStringLiteral("Worksheets"), QStringLiteral("Price out the work for a client."),
                QStringLiteral("New worksheet"), QStringLiteral("Worksheet"), QStringLiteral("tablecells")};
    case PlazaDocumentKind::invoice:
        return {QStringLiteral("Invoices"), QStringLiteral("Bill a client for finished work."),
                QStringLiteral("New invoice"), QStringLiteral("Invoice"), QStringLiteral("doc.text")};
    case PlazaDocumentKind::workOrderChange:
        return {QStringLiteral("Work orders"), QStringLiteral("Change or add to agreed work."),
                QStringLiteral("New work order"), QStringLiteral("Work order change"),
                QStringLiteral("arrow.triangle.swap")};
    case PlazaDocumentKind::cancellation:
        return {QStringLiteral("Cancellations"), QStringLiteral("End a client's service in writing."),
                QStringLiteral("New cancellation"), QStringLiteral("Cancellation form"),
                QStringLiteral("xmark.octagon")};
    }
    // Reached only by a value outside the four kinds; the empty optional returns at the first
    // check, so this call goes one level deep.
    return kindTexts(std::nullopt);
}

QString typeSymbol(const PlazaDocumentSummary& summary) {
    return kindTexts(PlazaMoneyHome::documentKind(summary.kind, summary.template_)).symbol;
}

// Relies on QString's implicit sharing: the first occurrence of a text enters the pool, and each
// later equal one is reassigned to it and lets go of its own buffer. With 1,000 documents marked
// "Sent", one buffer remains. The pool serves all six fields together and may die on return,
// because the summaries keep the buffers alive.
void shareRepeatedTexts(QList<PlazaDocumentSummary>& items) {
    QSet<QString> pool;
    auto share = [&pool](QString& text) {
        if (text.isEmpty()) return;
        const auto it = pool.constFind(text);
        if (it != pool.constEnd()) text = *it;
        else pool.insert(text);
    };
    for (PlazaDocumentSummary& item : items) {
        share(item.kind);
        share(item.template_);
        share(item.status);
        share(item.client_name);
        share(item.signer_name);
        share(item.source);
    }
}

QList<PlazaDocumentSummary> deskVisible(const QList<PlazaDocumentSummary>& items, const QString& tab,
                                        const QString& search) {
    QList<PlazaDocumentSummary> out;
    for (qsizetype i : deskVisibleRows(items, tab, search)) out.push_back(items.at(i));
    return out;
}

QList<qsizetype> deskVisibleRows(const QList<PlazaDocumentSummary>& items, const QString& tab, const QString& search) {
    const QLocale locale;
    const QString needle = locale.toLower(search);
    // Field and needle are lowered by the same locale, so letters with special casing (the Turkish
    // dotless i) still match each other.
    auto contains = [&](const QString& field) { return locale.toLower(field).contains(needle); };
    auto among = [](const QString& status, std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return status == QLatin1String(n); });
    };
    QList<qsizetype> out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const PlazaDocumentSummary& item = items.at(i);
        if (!search.isEmpty() && !contains(item.title) && !contains(item.client_name) && !contains(item.signer_name))
            continue;
        if (PlazaMoneyHome::isTest(item.title)) continue;
        // The tab texts must equal those in deskTabs. "All", like any unknown tab, meets no branch
        // and keeps every status. A draft invoice is left out here and fits neither later tab, so
        // it is listed under "All" alone, as is a "Void" document.
        if (tab == QLatin1String("Needs action")) {
            if (item.kind == QLatin1String("Invoice") || !among(item.status, {"Draft", "Declined", "Expired"})) continue;
        } else if (tab == QLatin1String("Waiting")) {
            if (!among(item.status, {"Sent", "Viewed"})) continue;
        } else if (tab == QLatin1String("Completed")) {
            if (!among(item.status, {"Signed", "Paid"})) continue;
        }
        out.push_back(i);
    }
    return out;
}

// An unknown status, or a known one in other letter case ("sent"), gets the neutral tone.
PlazaPillTone statusTone(const QString& status) {
    if (status == QLatin1String("Draft")) return PlazaPillTone::info;
    if (status == QLatin1String("Sent") || status == QLatin1String("Viewed")) return PlazaPillTone::warn;
    if (status == QLatin1String("Signed") || status == QLatin1String("Paid")) return PlazaPillTone::good;
    if (status == QLatin1String("Declined") || status == QLatin1String("Expired") || status == QLatin1String("Void"))
        return PlazaPillTone::bad;
    return PlazaPillTone::neutral;
}

// A desk 600 wide gives 260; up to 580 the result stays at 240, and from 660 on at 320.
int listPaneWidth(int width) { return std::max(240, std::min(320, width - 340)); }

// For four columns the fixed part is 48 + 36 = 84: a board 1000 wide leaves 916, so 229 each.
int columnWidth(int boardWidth, int columns) {
    if (columns <= 0) return 220;
    // Columns share the board's width between 220 and 360 points; a board narrower than four
    // such columns (the window at its launch size, beside the sidebar and the section column)
    // narrows them down to 160 before it scrolls sideways, so every stage stays in sight.
    const int raw = (boardWidth - 48 - 12 * (columns - 1));
    // Floor division, also below zero.
    const int each = raw >= 0 ? raw / columns : -((-raw + columns - 1) / columns);
    // Four columns stay at 160 for any board narrower than 724, including one so narrow that
    // `each` is negative.
    return std::clamp(each, 160, 360);
}

QString stageName(PlazaDocumentStage stage) {
    switch (stage) {
    case PlazaDocumentStage::draft: return QStringLiteral("Draft");
    case PlazaDocumentStage::sent: return QStringLiteral("Sent");
    case PlazaDocumentStage::opened: return QStringLiteral("Opened");
    case PlazaDocumentStage::signed_: return QStringLiteral("Signed");
    }
    return {};
}

// These differ from the desk's pills: a draft is neutral here but info in statusTone.
PlazaTone stageTone(PlazaDocumentStage stage) {
    switch (stage) {
    case PlazaDocumentStage::draft: return PlazaTone::neutral;
    case PlazaDocumentStage::sent: return PlazaTone::info;
    case PlazaDocumentStage::opened: return PlazaTone::warning;
    case PlazaDocumentStage::signed_: return PlazaTone::success;
    }
    return PlazaTone::neutral;
}

QString emptyBoardText(std::optional<PlazaDocumentKind> kind, const QString& search) {
    // The search is tested first, so a board emptied by a search never claims that no documents
    // exist.
    if (!search.isEmpty()) return QStringLiteral("No documents match “") + search + QStringLiteral("”.");
    if (!kind) return QStringLiteral("Nothing has been sent for signature yet.");
    // For invoices this reads: No invoices yet. Use “New invoice” to start one.
    const PlazaDocumentKindTexts t = kindTexts(kind);
    return QStringLiteral("No ") + t.pageName.toLower() + QStringLiteral(" yet. Use “") + t.buttonLabel +
           QStringLiteral("” to start one.");
}

QString cardClient(const PlazaDocumentSummary& summary) {
    return summary.client_name.isEmpty() ? QStringLiteral("No client") : summary.client_name;
}

std::optional<QString> cardValue(const PlazaDocumentSummary& summary) {
    // The missing value must be ruled out before it is read; zero and negative amounts give no
    // text either.
    if (!summary.value || *summary.value < 1) return std::nullopt;
    return plazaMoneyText(*summary.value);
}

// "Void" has the bad tone in statusTone but gets no badge here.
bool showsStatusBadge(const PlazaDocumentSummary& summary) {
    return summary.status == QLatin1String("Declined") || summary.status == QLatin1String("Expired");
}

std::optional<QUrl> signingURL(const std::optional<QString>& link, const QUrl& home) {
    if (!link || link->trimmed().isEmpty()) return std::nullopt;
    const QUrl given(*link, QUrl::StrictMode);
    if (!given.isValid()) return std::nullopt;
    const QUrl url = given.isRelative() ? home.resolved(given) : given;
    // Checked after resolving, so a relative link also gives none when the home itself is not
    // https.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return url;
}

QString kindAndClient(const QString& kind, const QString& client) {
    if (kind.isEmpty()) return client;
    if (client.isEmpty()) return kind;
    return kind + QStringLiteral(" · ") + client;
}

QString googleSignatureBanner(const PlazaGoogleSignatureResult& result) {
    // Must come first: below this line, a result without a ready part is worded as ready, only
    // without an email.
    if (result.isNeedsGoogle()) return QStringLiteral("Connect Google Docs once, then press Send again.");
    QString email = result.asReady() ? result.asReady()->signerEmail : QString();
    // Spaces and tabs only, at both ends.
    qsizetype a = 0, b = email.size();
    while (a < b && (email[a] == QLatin1Char(' ') || email[a] == QLatin1Char('\t'))) ++a;
    while (b > a && (email[b - 1] == QLatin1Char(' ') || email[b - 1] == QLatin1Char('\t'))) --b;
    // An email of blanks alone ends with a == b and becomes empty, which selects the text without
    // an address. For " a b" plus a tab, a = 1 and b = 4 keep "a b", inner space included.
    email = email.mid(a, b - a);
    if (email.isEmpty()) return QStringLiteral("Google Doc ready. In Docs choose Tools › eSignature › Request eSignature.");
    return QStringLiteral("Google Doc ready. In Docs choose Tools › eSignature › Request eSignature — ") + email +
           QStringLiteral(" is copied.");
}

}  // namespace PlazaDocumentRules
