#include "books/owner_desk_model.h"

#include "api/plaza_api.h"
#include "platform/desktop_seams.h"

NativeOwnerModel::NativeOwnerModel(PlazaAPI& api, std::function<void()> signedOut, std::optional<QString> startTab,
                                   PlazaClock* clock, QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(std::move(signedOut)), m_startTab(std::move(startTab)), m_clock(clock) {}

NativeOwnerModel::~NativeOwnerModel() = default;
