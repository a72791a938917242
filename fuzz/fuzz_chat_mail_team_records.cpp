// Feeds arbitrary bytes to the decoders of the chat, huddle, people, agent, mail, calendar,
// work plan, snapshot, sales, CRM contact and team-account records, the lenient people search
// included. Every input must either decode or fail with PlazaDecodeError; nothing may crash;
// decoding twice gives the same record (compared through its hash where it has no equality),
// and the huddle payload survives encoding and decoding again.
#include "records/agent.h"
#include "records/calendar.h"
#include "records/chat.h"
#include "records/crm_contacts.h"
#include "records/huddle.h"
#include "records/mail.h"
#include "records/people.h"
#include "records/sales.h"
#include "records/status.h"
#include "records/team.h"
#include "records/workplan.h"

#include <cstdint>
#include <cstdlib>

namespace {

template <class T> size_t fingerprint(const T& value) {
    size_t seed = 0;
    plaza::decode::hashValue(seed, value);
    return seed;
}

template <class T> void check(const QByteArray& bytes) {
    std::optional<T> first;
    try {
        first = plaza::decode::fromBytes<T>(bytes);
    } catch (const PlazaDecodeError&) {
        return;
    }
    const T second = plaza::decode::fromBytes<T>(bytes);
    if (fingerprint(*first) != fingerprint(second)) std::abort();
    if constexpr (std::is_same_v<T, PlazaHuddlePolled>) {
        for (const PlazaHuddleSignal& s : first->signals_) {
            const PlazaHuddleSignalData again = PlazaHuddleSignalData::fromJson(s.data.toJson());
            if (fingerprint(again) != fingerprint(s.data)) std::abort();
        }
    }
    if constexpr (std::is_same_v<T, PlazaPeopleSearch>) {
        for (const PlazaPersonMatch& m : first->clients) {
            (void)m.detail();
            (void)m.reach();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 16) {
    case 0: check<QList<PlazaRoom>>(bytes); break;
    case 1: check<PlazaMessagePage>(bytes); break;
    case 2: check<PlazaRoomSettings>(bytes); break;
    case 3: check<PlazaHuddlePolled>(bytes); break;
    case 4: check<PlazaHuddleJoined>(bytes); break;
    case 5: check<PlazaPeopleSearch>(bytes); break;
    case 6: check<PlazaAgentConversation>(bytes); break;
    case 7: check<PlazaMailInbox>(bytes); break;
    case 8: check<PlazaMailThreadResponse>(bytes); break;
    case 9: check<PlazaCalendarEvents>(bytes); break;
    case 10: check<PlazaWorkPlan>(bytes); break;
    case 11: check<PlazaTeamSnapshot>(bytes); break;
    case 12: check<PlazaStatusSnapshot>(bytes); break;
    case 13: check<PlazaSalesLeads>(bytes); break;
    case 14: check<QList<PlazaCRMContact>>(bytes); break;
    default: check<QList<PlazaTeammate>>(bytes); break;
    }
    (void)PlazaPersonMatch::formatPhone(QString::fromUtf8(bytes));
    return 0;
}
