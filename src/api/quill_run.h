// The Quill agent's run mode: which model settings every agent request carries.
#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QSettings>
#include <QString>
#include <optional>

class PlazaQuillRun {
public:
    enum Mode { fast, process };

    constexpr PlazaQuillRun(Mode mode = fast) : m_mode(mode) {}
    constexpr Mode mode() const { return m_mode; }
    constexpr bool operator==(const PlazaQuillRun&) const = default;

    // "Fast" or "Process"; also the mode's identity.
    QString rawValue() const { return m_mode == process ? QStringLiteral("Process") : QStringLiteral("Fast"); }
    QString id() const { return rawValue(); }
    static std::optional<PlazaQuillRun> fromRawValue(const QString& text) {
        if (text == QLatin1String("Fast")) return PlazaQuillRun(fast);
        if (text == QLatin1String("Process")) return PlazaQuillRun(process);
        return std::nullopt;
    }
    // In the order a picker lists them.
    static QList<PlazaQuillRun> allCases() { return {PlazaQuillRun(fast), PlazaQuillRun(process)}; }

    // The identifier of the language model both modes use.
    static QString model() { return QStringLiteral("claude-sonnet-5-5"); }

    // The request fields of the mode: model, thinking, fast.
    QJsonObject body() const {
        return QJsonObject{{QStringLiteral("model"), model()},
                           {QStringLiteral("thinking"), m_mode == process ? QStringLiteral("high") : QStringLiteral("medium")},
                           {QStringLiteral("fast"), m_mode == fast}};
    }

    // The user's stored choice, preference "quill.mode": exactly "Process" gives process,
    // anything else (or nothing) fast.
    static PlazaQuillRun stored(const QSettings& settings) {
        return settings.value(QStringLiteral("quill.mode")).toString() == QLatin1String("Process") ? PlazaQuillRun(process)
                                                                                                  : PlazaQuillRun(fast);
    }
    static PlazaQuillRun stored() { return stored(QSettings()); }

private:
    Mode m_mode;
};

inline size_t qHash(PlazaQuillRun run, size_t seed = 0) { return qHash(int(run.mode()), seed); }
