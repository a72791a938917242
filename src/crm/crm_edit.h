// The CRM's input checks and change sets (deal, dates, tags, tasks, custom fields, e-mail
// addresses, event times) and the client details that open the proposal builder.
#pragma once

#include "records/rir360.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace PlazaCRMEdit {

// A typed deal value: "," and "$" dropped, spaces trimmed; empty (no value) or plain decimal
// digits with at most one point, from 0 to 10,000,000 inclusive. No sign, exponent,
// hexadecimal form, "inf" or "nan", and no locale's separators.
bool validDealValue(const QString& text);
// Whether a typed deal value is written in digits at all (empty, or plain decimal digits with a
// sign at most), whatever its size: what a refusal of it asks for.
bool dealValueInDigits(const QString& text);
// The dollars of a typed deal value that validDealValue accepts and that is not empty.
std::optional<double> dealValue(const QString& text);
// Empty after trimming spaces, or a real calendar day "YYYY-MM-DD".
bool validOptionalDate(const QString& text);
// Comma-separated tags: blanks folded, at most 32 characters each, duplicates (ignoring case)
// dropped, at most 20.
QStringList tags(const QString& text);
// The text of the deal value field: "" for none or zero, "2500" for whole values, else "2500.50".
QString valueText(std::optional<double> value);
// The changed keys of a task form: name and assignee trimmed, the due day as typed.
QJsonObject taskChanges(const PlazaRIR360Profile::Task& original, const QString& name, const QString& dueDate,
                        const QString& assignee);
// Field id -> trimmed new value, for the loaded fields whose trimmed value changed.
QMap<QString, QString> detailChanges(const QList<PlazaRIR360Profile::Field>& original,
                                     const QMap<QString, QString>& edited);
// Empty, or one "@" between non-blank parts with a dot after it.
bool validEmail(const QString& text);
// Why a custom field name is refused, or none.
std::optional<QString> customFieldNameProblem(const QString& name);
// "<day>T<hh:mm>" ("T09:00" without a time), "" when both are empty, none when invalid.
std::optional<QString> eventTime(const QString& day, const QString& time);

// `value` with a fixed number of decimals exactly as POSIX printf's "%.<n>f" writes it in the C
// locale (whatever the process locale is).
QString fixed(double value, int decimals);

// Blank characters of these rules: spaces are the Unicode space separators and the tab; line
// breaks add LF, VT, FF, CR, NEL and the line and paragraph separators.
bool isSpace(char32_t c);
bool isSpaceOrLineBreak(char32_t c);
QString trimSpaces(const QString& text);
QString trimSpacesAndLineBreaks(const QString& text);

}  // namespace PlazaCRMEdit

// The client details the proposal builder opens with.
struct PlazaProposalPrefill {
    QString clientID;
    QString company;
    QString signer;
    QString email;
    QString phone;
    QString website;

    PlazaProposalPrefill() = default;
    explicit PlazaProposalPrefill(const PlazaRIR360Profile& profile);
    bool operator==(const PlazaProposalPrefill&) const = default;
};
