#include "api/appearance.h"

#include "api/verbs.h"

#include <QSettings>

namespace {

// The appearance choices as the service saved them.
struct AppearanceSaved {
    QString background;
    std::optional<QString> accent;
    std::optional<QString> text_size;
    PLAZA_FIELDS(AppearanceSaved, background, accent, text_size)
};

QString appearancePath() { return QStringLiteral("/api/appearance"); }

}  // namespace

QCoro::Task<std::optional<PlazaAccentColor>> setAccent(PlazaAPI& api, PlazaAccentColor accent, bool onlyIfUnset) {
    QJsonObject body{{QStringLiteral("accent"), plaza::appearance::rawValue(accent)}};
    if (onlyIfUnset) body.insert(QStringLiteral("only_if_unset"), true);
    const QString path = appearancePath();
    const AppearanceSaved saved = co_await api.request<AppearanceSaved>(path, plaza::verb::post, body);
    co_return plaza::appearance::fromRawValue<PlazaAccentColor>(saved.accent.value_or(QString()));
}

QCoro::Task<PlazaTextSize> setTextSize(PlazaAPI& api, PlazaTextSize size) {
    const QJsonObject body{{QStringLiteral("text_size"), plaza::appearance::rawValue(size)}};
    const QString path = appearancePath();
    const AppearanceSaved saved = co_await api.request<AppearanceSaved>(path, plaza::verb::post, body);
    const QString savedText = saved.text_size.value_or(plaza::appearance::rawValue(size));
    const PlazaTextSize result = plaza::appearance::fromRawValue<PlazaTextSize>(savedText).value_or(PlazaTextSize::standard);
    QSettings().setValue(QStringLiteral("plaza.textSize"), plaza::appearance::rawValue(result));
    co_return result;
}

QCoro::Task<PlazaBackground> setAppearance(PlazaAPI& api, PlazaBackground background) {
    const QJsonObject body{{QStringLiteral("background"), plaza::appearance::rawValue(background)}};
    const QString path = appearancePath();
    const AppearanceSaved saved = co_await api.request<AppearanceSaved>(path, plaza::verb::post, body);
    co_return plaza::appearance::fromRawValue<PlazaBackground>(saved.background).value_or(PlazaBackground::automatic);
}
