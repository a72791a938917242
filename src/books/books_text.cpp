/*
 * Turns stored cents, days and source types into display text, with a fallback for values that
 * don't parse or are absent.
 */
#include "books/books_text.h"

#include "design/time_text.h"
#include "money/money_text.h"

#include <QDate>
#include <QStringList>
#include <limits>
#include <optional>

QString plazaBooksMoney(qint64 cents) {
    if (cents >= 0) return plazaMoneyText(cents);
    // Negating the smallest qint64 would overflow, so it is shown one cent short.
    const qint64 magnitude = cents == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -cents;
    return QString(QChar(0x2212)) + plazaMoneyText(magnitude);
}

QString plazaBooksDay(const QString& stored, const QString& today) {
    const QString text = stored.left(10);
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Writing the day back must reproduce the same ten characters; otherwise the stored text is
    // returned whole.
    if (!day.isValid() || day.toString(QStringLiteral("yyyy-MM-dd")) != text) return stored;
    const QDate now = QDate::fromString(today.left(10), QStringLiteral("yyyy-MM-dd"));
    // When today is unreadable, the day serves as its own reference and so counts as this year.
    return plaza::ui::listDay(day, now.isValid() ? now : day);
}

QString plazaBooksSourceLabel(const std::optional<QString>& sourceType) {
    if (!sourceType || sourceType->trimmed().isEmpty()) return QStringLiteral("Manual");
    QString text = *sourceType;
    text.replace(u'_', u' ');
    QStringList words = text.split(u' ');
    for (QString& w : words)
        if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(u' ');
}
