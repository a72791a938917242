/*
 * Saves one appearance choice per call to a single endpoint and returns what the reply names, not
 * simply what was asked for. Enum values travel as words: `raw` looks a value up in its table and
 * `match` finds the position of a word. The text size is also stored locally, after the reply, so
 * a failed request leaves the local setting alone.
 */
#include "api/appearance.h"

#include "api/verbs.h"
#include "records/session.h"

#include "platform/text_size_setting.h"

#include <QSettings>

namespace {

QString appearancePath() { return QStringLiteral("/api/appearance"); }

// Raw values on the wire, in case order.
const char* const kAccents[] = {"blue", "purple", "pink", "red", "orange", "green", "graphite"};
const char* const kSizes[] = {"standard", "large", "larger"};
const char* const kBackgrounds[] = {"auto", "sky", "night", "slate"};

template <class E, size_t N> QString raw(const char* const (&table)[N], E value) {
    // The enum's number is the index, so value 2 in kSizes gives "larger"; a new enum case needs
    // its word at the same position.
    return QLatin1String(table[static_cast<int>(value)]);
}
template <class E, size_t N> std::optional<E> match(const char* const (&table)[N], const QString& text) {
    for (size_t i = 0; i < N; ++i)
        if (text == QLatin1String(table[i])) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace

QCoro::Task<std::optional<PlazaAccentColor>> setAccent(PlazaAPI& api, PlazaAccentColor accent, bool onlyIfUnset) {
    QJsonObject body{{QStringLiteral("accent"), raw(kAccents, accent)}};
    if (onlyIfUnset) body.insert(QStringLiteral("only_if_unset"), true);
    const QString path = appearancePath();
    const PlazaAppearanceSaved saved = co_await api.request<PlazaAppearanceSaved>(path, plaza::verb::post, body);
    // A missing accent becomes an empty text, which equals no table word and so ends as none.
    co_return match<PlazaAccentColor>(kAccents, saved.accent.value_or(QString()));
}

QCoro::Task<PlazaTextSize> setTextSize(PlazaAPI& api, PlazaTextSize size) {
    const QJsonObject body{{QStringLiteral("text_size"), raw(kSizes, size)}};
    const QString path = appearancePath();
    const PlazaAppearanceSaved saved = co_await api.request<PlazaAppearanceSaved>(path, plaza::verb::post, body);
    // There are two fallbacks: a reply without a size keeps the requested one, and an unknown word
    // gives standard.
    const QString savedText = saved.text_size.value_or(raw(kSizes, size));
    const PlazaTextSize result = match<PlazaTextSize>(kSizes, savedText).value_or(PlazaTextSize::standard);
    // Stores the matched size's own word, so unknown text from the reply is not written.
    PlazaTextSizeSetting::instance().store(raw(kSizes, result));
    co_return result;
}

QCoro::Task<PlazaBackground> setAppearance(PlazaAPI& api, PlazaBackground background) {
    const QJsonObject body{{QStringLiteral("background"), raw(kBackgrounds, background)}};
    const QString path = appearancePath();
    const PlazaAppearanceSaved saved = co_await api.request<PlazaAppearanceSaved>(path, plaza::verb::post, body);
    co_return match<PlazaBackground>(kBackgrounds, saved.background).value_or(PlazaBackground::automatic);
}
