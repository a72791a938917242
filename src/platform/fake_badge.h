// A taskbar badge that only remembers its label, for tests.
#pragma once

#include "platform/platform.h"

#include <QStringList>

class FakeBadge : public PlazaBadge {
public:
    void setLabel(const QString& label) override {
        m_label = label;
        history.append(label);
    }
    QString label() const override { return m_label; }

    QStringList history;  // every label set, in order

private:
    QString m_label;
};
