// The proposal builder sheet: prospect and signer, evidence, services and billing, and the
// confirmed create. It reports through its callbacks; the opener closes it.
#pragma once

#include "clients/proposals/proposal_builder.h"

#include <QDialog>

class QVBoxLayout;

class NativeProposalBuilderView : public QDialog {
    Q_OBJECT
public:
    NativeProposalBuilderView(PlazaAPI& api, std::optional<PlazaProposalPrefill> prefill,
                              std::function<void(const QString&)> onCreated, std::function<void()> onCancel,
                              std::function<void()> signedOut, QWidget* parent = nullptr);

    PlazaProposalBuilderModel& model() const { return *m_model; }
    // Escape is the Close button: nothing while a create runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void confirmCreate();

    PlazaProposalBuilderModel* m_model;
    std::function<void()> m_onCancel;
    QVBoxLayout* m_banners = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QWidget* m_footer = nullptr;
    bool m_started = false;
};
