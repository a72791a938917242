// The documents screens' pure rules: the texts of each document kind, the desk's list filter
// and status tones, the board's column width and card texts, which signing links the client
// opens, and the Google hand-off notice. No requests, no state.
#pragma once

#include "design/tones.h"
#include "money/money_home.h"
#include "records/documents.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

using PlazaDocumentKind = PlazaMoneyHome::DocumentKind;
using PlazaDocumentStage = PlazaMoneyHome::DocumentStage;

// What the board keeps of a document: the texts its grouping and its card use, without the
// summary's other fields (a large hub holds half as much).
struct PlazaDocumentCard {
    QString id;
    QString title;
    QString kind;
    QString template_;
    QString client_name;
    QString signer_name;
    QString status;
    QString updated_at;
    std::optional<qint64> value;

    static PlazaDocumentCard of(const PlazaDocumentSummary& summary);
    // A summary with these fields (its texts shared, not copied).
    PlazaDocumentSummary summary() const;
};

struct PlazaDocumentKindTexts {
    QString pageName;     // "Worksheets"
    QString subtitle;     // "Price out the work for a client."
    QString buttonLabel;  // "New worksheet"
    QString label;        // "Worksheet"
    QString symbol;       // the card's type symbol
};

namespace PlazaDocumentRules {

// The texts of a kind; none: the all-kinds page ("Agreements", its subtitle, no button).
PlazaDocumentKindTexts kindTexts(std::optional<PlazaDocumentKind> kind);
// The type symbol of a summary by its kind ("signature" for none).
QString typeSymbol(const PlazaDocumentSummary& summary);

// ---- the desk
inline const QStringList& deskTabs() {
    static const QStringList tabs{QStringLiteral("All"), QStringLiteral("Needs action"), QStringLiteral("Waiting"),
                                  QStringLiteral("Completed")};
    return tabs;
}
// Makes texts that repeat across the documents (kind, template, status, client and signer
// names) share one copy each, so a large hub holds each only once.
void shareRepeatedTexts(QList<PlazaDocumentSummary>& items);

// The desk list's rows: the service's order; the search (as typed, any letter case in the
// user's locale) on title, client and signer; no test documents; then the tab's statuses.
QList<PlazaDocumentSummary> deskVisible(const QList<PlazaDocumentSummary>& items, const QString& tab,
                                        const QString& search);
// The same rows as positions in `items`.
QList<qsizetype> deskVisibleRows(const QList<PlazaDocumentSummary>& items, const QString& tab, const QString& search);
// The status pill's tone (exact texts).
PlazaPillTone statusTone(const QString& status);
// The desk's list pane width for a desk `width` wide: width − 340 within 240 … 320.
int listPaneWidth(int width);

// ---- the board
// floor((W − 48 − 12 (n − 1)) / n) within 160 … 360; 220 for no columns.
int columnWidth(int boardWidth, int columns = 4);
QString stageName(PlazaDocumentStage stage);
PlazaTone stageTone(PlazaDocumentStage stage);
// The text over a board whose columns are all empty.
QString emptyBoardText(std::optional<PlazaDocumentKind> kind, const QString& search);
// The card's client name ("No client" for none), value text (none below 1 cent), badge.
QString cardClient(const PlazaDocumentSummary& summary);
std::optional<QString> cardValue(const PlazaDocumentSummary& summary);
bool showsStatusBadge(const PlazaDocumentSummary& summary);

// ---- the envelope
// The signing link the client may open and copy: an absolute https link unchanged, a relative
// one resolved against the service's home; anything else (another scheme, no host, a text
// that is no link) gives none.
std::optional<QUrl> signingURL(const std::optional<QString>& link, const QUrl& home);
// "Worksheet · Client", leaving out an empty part.
QString kindAndClient(const QString& kind, const QString& client);

// ---- Google eSignature
QString googleSignatureBanner(const PlazaGoogleSignatureResult& result);

}  // namespace PlazaDocumentRules
