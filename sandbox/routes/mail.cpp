// Sandbox: the mail and calendar RPC endpoint, the mail status and the image proxy. Data:
// mail.json {status, accounts, sections, threads, files, labels, drafts, images}, with the
// mail reader's generated corpus added to the mailbox on first use; calendar procedures are
// answered by calendar.cpp. The image proxy fetches nothing: it serves the pictures it holds.
#include "routes/google_connections.h"
#include "routes/route_helpers.h"

#include "mailcorpus/mail_corpus.h"

#include <QCryptographicHash>

namespace {

// Names the one document behind the mailbox. It also keeps the queue ("sends", "outbox") and the
// counters for simulated failures, so a single store call saves them together.
const QString kMailFile = QStringLiteral("mail");

// Whether a thread is listed in a folder. A search looks at everything but the trash.
bool inView(const QJsonObject& t, const QString& view, bool folderList) {
    // A thread without a folder counts as being in the inbox.
    const QString folder = t.value("folder").toString(QStringLiteral("inbox"));
    // The snooze is compared with the clock at each request, so a thread comes back to the inbox
    // by itself once the time has passed. A missing value or 0 means not snoozed.
    const bool snoozed = t.value("snoozedUntil").toInteger() > QDateTime::currentMSecsSinceEpoch();
    // A search passes folderList as false and skips the view rules, so it also finds sent, done
    // and snoozed threads.
    if (!folderList) return folder != QLatin1String("trash");
    // "smart" and "inbox" list the same threads. Only these two hide snoozed ones; the starred,
    // pinned and "all" views keep showing them.
    if (view == QLatin1String("smart") || view == QLatin1String("inbox"))
        return folder == QLatin1String("inbox") && !snoozed;
    if (view == QLatin1String("starred")) return t.value("starred").toBool() && folder != QLatin1String("trash");
    if (view == QLatin1String("pinned")) return t.value("pinned").toBool() && folder != QLatin1String("trash");
    if (view == QLatin1String("snoozed")) return snoozed;
    if (view == QLatin1String("all")) return folder != QLatin1String("trash");
    // Other view names are compared with the folder directly, so an unknown or empty view simply
    // lists nothing.
    return folder == view;  // sent, drafts, done, trash
}

// Sums up a thread for the list. The sender comes from the first message, while snippet and time
// come from the last, so an answered thread still shows who began it but sorts by the answer. One
// unread message or one with a file is enough to mark the whole thread.
QJsonObject card(const QJsonObject& thread) {
    const QJsonArray messages = thread.value("messages").toArray();
    const QJsonObject last = messages.last().toObject();
    bool unread = false, attachments = false;
    for (const QJsonValue& m : messages) {
        unread = unread || m.toObject().value("unread").toBool();
        attachments = attachments || !m.toObject().value("attachments").toArray().isEmpty();
    }
    return QJsonObject{{"id", thread.value("id")}, {"from", messages.first().toObject().value("from")},
                       {"subject", thread.value("subject")}, {"snippet", last.value("snippet")},
                       {"lastMs", last.value("date")}, {"count", messages.size()}, {"unread", unread},
                       {"starred", thread.value("starred")}, {"pinned", thread.value("pinned")},
                       {"hasAttachments", attachments}, {"category", thread.value("category")}};
}

// Threads grouped into the configured sections, newest first, paged by "pageSize" cards with a
// numeric cursor.
QJsonObject inbox(const QJsonObject& d, const QString& view, const QString& query, const QString& cursor) {
    // The steps run in a fixed order: filter, sort, cut out the page, then group. Sorting has to
    // come before the cut, or a page would hold an arbitrary part of the mailbox.
    QList<QJsonObject> threads;
    for (const QJsonValue& t : d.value("threads").toArray()) {
        const QJsonObject o = t.toObject();
        if (!inView(o, view, query.isEmpty())) continue;
        if (!query.isEmpty()) {
            // A search hit is the query anywhere in the subject or in the plain text of a message,
            // whatever the case. The HTML part is not searched.
            bool hit = o.value("subject").toString().contains(query, Qt::CaseInsensitive);
            for (const QJsonValue& m : o.value("messages").toArray())
                hit = hit || m.toObject().value("text").toString().contains(query, Qt::CaseInsensitive);
            if (!hit) continue;
        }
        threads.append(o);
    }
    // Newest first by the time on the card, which is that of the last message. The stable sort
    // keeps threads of the same time in stored order, so they do not move between pages from one
    // request to the next.
    std::stable_sort(threads.begin(), threads.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return card(a).value("lastMs").toInteger() > card(b).value("lastMs").toInteger();
    });
    const int kPageSize = d.value("pageSize").toInt(12);
    // An empty cursor converts to 0 and gives the first page. The cursor is a plain position in
    // the sorted list, not tied to a thread, so mail arriving between two requests shifts what the
    // next page holds.
    const int start = cursor.toInt();
    const QList<QJsonObject> page = threads.mid(start, kPageSize);
    QJsonArray sections;
    for (const QJsonValue& sv : d.value("sections").toArray()) {
        const QJsonObject s = sv.toObject();
        const QString filter = s.value("filter").toString();
        QJsonArray cards;
        for (const QJsonObject& t : page) {
            // A pinned thread goes to the section with the filter "pinned" and is kept out of its
            // category's section, so it is not listed twice.
            const bool pinned = t.value("pinned").toBool();
            if ((filter == QLatin1String("pinned") && pinned) ||
                (filter != QLatin1String("pinned") && !pinned && t.value("category").toString() == filter))
                cards.append(card(t));
        }
        // Sections with no card on this page are left out. As the page is cut before grouping, a
        // section may be missing here and turn up on the next page.
        if (!cards.isEmpty()) sections.append(QJsonObject{{"id", s.value("id")}, {"title", s.value("title")}, {"threads", cards}});
    }
    QJsonObject out{{"sections", sections}};
    // The cursor is given only while threads remain. With 30 threads and 12 to a page, the pages
    // start at 0, 12 and 24 and the cursors are "12" and "24"; 24 + 12 is past the end, so the
    // last page has none.
    if (start + kPageSize < threads.size()) out.insert("nextCursor", QString::number(start + kPageSize));
    return out;
}


// The mail reader's corpus as mailbox threads: one thread per generated mail, spread over the
// last days and over the folders, a "thread" mail answered once, every third one with a file.
void addCorpus(QJsonObject& d) {
    // The flag is kept in the document itself, so the corpus is added once and not again with each
    // request. Without it every call would append the same threads under the same ids.
    if (d.value("corpusAdded").toBool()) return;
    QJsonArray threads = d.value("threads").toArray();
    QJsonObject files = d.value("files").toObject();
    const QList<plaza::mailcorpus::Mail> mails = plaza::mailcorpus::generate(2);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The folders repeat every seven mails: the first, second, fourth and seventh go to the inbox,
    // the third to done, the fifth to sent and the sixth to trash.
    static const char* const folders[] = {"inbox", "inbox", "done", "inbox", "sent", "trash", "inbox"};
    const QJsonObject me{{"name", "Maren Halvorn"}, {"email", "maren@halvorn.digital"}};
    for (qsizetype i = 0; i < mails.size(); ++i) {
        const plaza::mailcorpus::Mail& m = mails[i];
        // The ids are built from the position: the first mail becomes thread "c1" with message
        // "c1m1", the possible answer "c1m2", and the second mail's file is "c2a1".
        const QString id = QStringLiteral("c%1").arg(i + 1);
        const QString folder = QString::fromLatin1(folders[i % 7]);
        // A sender that fits the kind of mail.
        static const QHash<QString, QPair<QString, QString>> senders{
            {"newsletter", {"Halvorn Weekly", "news@halvorn.example"}},
            {"thread", {"Ana Okafor", "ana.okafor@northwind.example"}},
            {"office", {"Gustav Berg", "gustav.berg@cedar-roofing.example"}},
            {"broken", {"Ticket desk", "support@mail.example.org"}},
            {"images", {"Farah Haddad", "farah@northwind.example"}},
            {"deceptive", {"Account Security", "security@acc0unts-verify.example"}},
            {"plain", {"Hiro Park", "hiro.park@mail.example.org"}}};
        // A kind of mail that is missing from the table above gets the general sender, so new
        // kinds in the generator need no change here.
        const auto who = senders.value(m.kind, {QStringLiteral("Plaza"), QStringLiteral("hello@mail.example.org")});
        const QJsonObject sender{{"name", who.first}, {"email", who.second}};
        // The mails lie five hours apart, counting back from now: the first is 5 hours old, the
        // fifth 25 hours. Starting at one step rather than zero leaves room for the answer below,
        // which is dated later than its mail.
        const qint64 date = now - qint64(i + 1) * 5 * 3600 * 1000;
        // In the sent folder the two sides are swapped: the mailbox owner writes and the sender
        // chosen for the kind of mail receives.
        QJsonObject message{{"id", id + "m1"}, {"from", folder == QLatin1String("sent") ? me : sender},
                            {"to", QJsonArray{folder == QLatin1String("sent") ? sender : me}},
                            {"date", date}, {"text", m.text}, {"unread", i % 3 == 0},
                            {"snippet", m.text.left(120).simplified()}, {"attachments", QJsonArray{}}};
        // The "html" key is set only when the mail has such a part; a plain mail carries text
        // alone.
        if (m.html) message.insert("html", *m.html);
        // The second, fifth, eighth mail and so on get a file. The content goes into "files" under
        // the file's id, and the message holds only a description, from which mail.attachment can
        // find it. The size given is that of the raw bytes, not of the base64 text.
        if (i % 3 == 1) {
            const QString fileID = id + QStringLiteral("a1");
            const QByteArray bytes = QStringLiteral("Notes for %1\n").arg(m.subject).toUtf8();
            files.insert(fileID, QJsonObject{{"name", m.kind + QStringLiteral("-notes.txt")},
                                             {"dataBase64", QString::fromLatin1(bytes.toBase64())}});
            message.insert("attachments", QJsonArray{QJsonObject{{"id", fileID}, {"name", m.kind + QStringLiteral("-notes.txt")},
                                                                 {"size", bytes.size()}, {"mime", "text/plain"}}});
        }
        QJsonArray messages{message};
        if (m.kind == QLatin1String("thread")) {
            // The answer starts as a copy of the mail, so whatever must not be inherited has to be
            // replaced or removed: id, sides, text, snippet, files and unread mark. If the HTML
            // part stayed, the answer would carry the original mail's content beside its own text.
            QJsonObject reply = message;
            reply.insert("id", id + "m2");
            reply.insert("from", me);
            reply.insert("to", QJsonArray{sender});
            // Half an hour after the mail, which makes the answer the last message and so the one
            // that sets the card's snippet and time.
            reply.insert("date", date + 1800 * 1000);
            reply.remove("html");
            reply.insert("text", QStringLiteral("Thanks, noted.\n\nMaren"));
            reply.insert("snippet", QStringLiteral("Thanks, noted."));
            reply.insert("attachments", QJsonArray{});
            reply.insert("unread", false);
            messages.append(reply);
        }
        threads.append(QJsonObject{{"id", id}, {"category", i % 2 ? "updates" : "primary"}, {"pinned", false},
                                   {"starred", i % 5 == 0}, {"subject", m.subject}, {"messages", messages},
                                   {"folder", folder}, {"labels", QJsonArray{}}});
    }
    // Only the caller's copy of the document is changed here; mailRPC stores it. Threads already
    // in the file stay in front of the generated ones.
    d.insert("threads", threads);
    d.insert("files", files);
    d.insert("corpusAdded", true);
}

// The proxy's signature of an address.
QString signatureOf(const QByteArray& encodedURL) {
    // The first 16 hex digits of a SHA-256 over a fixed prefix and the encoded address. The same
    // address always gets the same signature, so nothing is stored for it. It covers the encoded
    // form, so signing and checking must both use that and not the decoded address.
    return QString::fromLatin1(
        QCryptographicHash::hash("plaza-sandbox-image-proxy:" + encodedURL, QCryptographicHash::Sha256).toHex().left(16));
}

// Changes one thread through `change`; false when there is no such thread.
template <class F> bool changeThread(QJsonObject& d, const QString& id, F change) {
    // The callback works on a copy of the thread, so the result is put back into the list and the
    // list into d. The caller still has to store d, and should do so only when this returns true.
    QJsonArray threads = d.value("threads").toArray();
    const qsizetype i = sandbox::indexOf(threads, id);
    if (i < 0) return false;
    QJsonObject t = threads[i].toObject();
    change(t);
    threads[i] = t;
    d.insert("threads", threads);
    return true;
}

// The queue: a send whose time has come and that was not taken back goes out. It is then in
// the mailbox like any sent mail: in its reply thread, or as a thread of its own in Sent.
bool deliverDue(QJsonObject& d) {
    // No timer runs the queue: mailRPC calls this at the start of each mail request. With the
    // default delay, a mail sent at second 0 is missing from a listing at second 9 and present in
    // one at second 10 or later.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Two maps work together. "sends" holds the receipts, keyed by idempotency key or send id, and
    // "outbox" holds the contents, keyed by send id; the sendId in the receipt joins them.
    QJsonObject outbox = d.value("outbox").toObject();
    const QJsonObject sends = d.value("sends").toObject();
    QJsonArray threads = d.value("threads").toArray();
    bool changed = false;
    for (const QJsonValue& v : sends) {
        const QJsonObject q = v.toObject();
        const QString sendId = q.value("sendId").toString();
        QJsonObject mail = outbox.value(sendId).toObject();
        // Skipped are sends without contents, those already delivered, those taken back (queued is
        // false) and those whose time is still to come.
        if (mail.isEmpty() || mail.value("delivered").toBool() || !q.value("queued").toBool() ||
            q.value("sendsAtMs").toInteger() > now)
            continue;
        // The receipt stays in "sends" to answer repeated requests, so this mark is what stops the
        // next mail request from delivering the same message again.
        mail.insert("delivered", true);
        outbox.insert(sendId, mail);
        changed = true;
        const QJsonObject me = d.value("accounts").toArray().first().toObject();
        QJsonArray to;
        for (const QJsonValue& a : mail.value("to").toArray()) to.append(QJsonObject{{"name", ""}, {"email", a}});
        const QString text = mail.value("text").toString();
        // The date is the planned time, not the moment this code happened to run, so a message
        // delivered by a late request still sorts where it belongs.
        const QJsonObject message{{"id", sendId + "m"}, {"from", QJsonObject{{"name", me.value("name")}, {"email", me.value("address")}}},
                                  {"to", to}, {"date", q.value("sendsAtMs")}, {"text", text}, {"unread", false},
                                  {"snippet", text.left(120).simplified()}, {"attachments", QJsonArray{}}};
        // A mail that answers nothing, or whose thread no longer exists, is not found here and
        // gets a thread of its own. A reply joins its thread, which stays in its present folder.
        const qsizetype i = sandbox::indexOf(threads, mail.value("replyThread").toString());
        if (i >= 0) {
            QJsonObject t = threads[i].toObject();
            QJsonArray messages = t.value("messages").toArray();
            messages.append(message);
            t.insert("messages", messages);
            threads[i] = t;
        } else {
            threads.append(QJsonObject{{"id", "s-" + sendId}, {"category", "primary"}, {"pinned", false}, {"starred", false},
                                       {"subject", mail.value("subject")}, {"messages", QJsonArray{message}},
                                       {"folder", "sent"}, {"labels", QJsonArray{}}});
        }
    }
    // The maps above are copies, so they are written back only when something went out. The return
    // value tells the caller whether the document needs storing.
    if (changed) {
        d.insert("outbox", outbox);
        d.insert("threads", threads);
    }
    return changed;
}

PlazaHttpResponse mailRPC(PlazaSandboxState& state, const QString& method, const QJsonObject& params) {
    // Working copy for the whole call. Each branch that changes it must store it before returning,
    // or the change is lost.
    QJsonObject d = sandbox::object(state, kMailFile);
    if (!d.value("corpusAdded").toBool()) {
        addCorpus(d);
        sandbox::store(state, kMailFile, d);
    }
    // Runs before the method is looked at, so that lists, searches and threads already contain the
    // mails that have fallen due.
    if (deliverDue(d)) sandbox::store(state, kMailFile, d);
    if (method == QLatin1String("mail.inbox"))
        return PlazaHttpResponse::json(inbox(d, params.value("view").toString(), {}, params.value("cursor").toString()));
    // The query is trimmed first. A blank one turns the call into a folder listing with an empty
    // view name, which matches no folder, so the answer is empty rather than the whole mailbox.
    if (method == QLatin1String("mail.search"))
        return PlazaHttpResponse::json(inbox(d, {}, params.value("q").toString().trimmed(), {}));
    if (method == QLatin1String("mail.thread")) {
        const QJsonArray threads = d.value("threads").toArray();
        const qsizetype i = sandbox::indexOf(threads, params.value("threadId").toString());
        if (i < 0) return PlazaHttpResponse::error(404, QStringLiteral("This conversation is gone."));
        const QJsonObject t = threads[i].toObject();
        return PlazaHttpResponse::json(QJsonObject{{"thread", QJsonObject{{"id", t.value("id")}, {"subject", t.value("subject")},
                                                                          {"messages", t.value("messages")},
                                                                          {"readOnly", false}}}});
    }
    if (method == QLatin1String("mail.accounts"))
        return PlazaHttpResponse::json(QJsonObject{{"accounts", d.value("accounts")}});
    if (method == QLatin1String("mail.attachment")) {
        const QJsonObject f = d.value("files").toObject().value(params.value("attachmentId").toString()).toObject();
        if (f.isEmpty()) return PlazaHttpResponse::error(404, QStringLiteral("This attachment is gone."));
        // Decoded only to count the bytes; the client gets the base64 text as stored. Ten bytes,
        // for instance, take 16 base64 characters, so the text's length would be the wrong size to
        // report.
        const QByteArray bytes = QByteArray::fromBase64(f.value("dataBase64").toString().toLatin1());
        return PlazaHttpResponse::json(QJsonObject{{"name", f.value("name")}, {"size", bytes.size()},
                                                   {"dataBase64", f.value("dataBase64")}});
    }
    if (method == QLatin1String("mail.send")) {
        const QJsonArray to = params.value("to").toArray();
        if (to.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Add at least one recipient."));
        // "failSendsUnqueued": that many sends fail before the queue takes them (a gateway that
        // never reached the service answers 503).
        if (const int fails = d.value("failSendsUnqueued").toInt(); fails > 0) {
            // With the counter at 2, the first two sends get 503 and the third goes through. The
            // count must be stored before returning, or it would never run down. Nothing is
            // recorded under the request's key, so a retry with the same key is queued as new.
            d.insert("failSendsUnqueued", fails - 1);
            sandbox::store(state, kMailFile, d);
            return PlazaHttpResponse::error(503, QStringLiteral("The mail service is busy. Try again."));
        }
        const QString key = params.value("idempotencyKey").toString();
        QJsonObject sends = d.value("sends").toObject();
        // The same key answers with the first send's receipt, whatever this request carries.
        if (!key.isEmpty() && sends.contains(key)) return PlazaHttpResponse::json(sends.value(key));
        // This receipt is both the answer to the client and the queue's record. The time until
        // sendsAtMs is the span in which the mail can be taken back, 10 seconds unless the data
        // sets undoWindowMs.
        const QJsonObject queued{{"queued", true}, {"sendId", sandbox::newId(QStringLiteral("send-"))},
                                 {"sendsAtMs", QDateTime::currentMSecsSinceEpoch() + d.value("undoWindowMs").toInteger(10000)}};
        // Without a key the send id takes its place; an empty key shared by several sends would
        // make each overwrite the one before.
        sends.insert(key.isEmpty() ? queued.value("sendId").toString() : key, queued);
        d.insert("sends", sends);
        QJsonObject outbox = d.value("outbox").toObject();
        outbox.insert(queued.value("sendId").toString(),
                      QJsonObject{{"to", to}, {"subject", params.value("subject")}, {"text", params.value("text")},
                                  {"replyThread", params.value("replyTo").toObject().value("threadId")}});
        d.insert("outbox", outbox);
        // "dropSendReplies": that many sends are queued but their replies lost (the connection
        // closes after the service took the message).
        const int drops = d.value("dropSendReplies").toInt();
        // The counter goes down in the same store call that queues the mail, and only then is the
        // reply marked as lost. With the counter at 1, the first call is queued without an answer,
        // and a retry with the same key gets the original receipt, so the mail goes out once.
        if (drops > 0) d.insert("dropSendReplies", drops - 1);
        sandbox::store(state, kMailFile, d);
        PlazaHttpResponse reply = PlazaHttpResponse::json(queued);
        reply.dropConnection = drops > 0;
        return reply;
    }
    if (method == QLatin1String("mail.cancelSend")) {
        QJsonObject sends = d.value("sends").toObject();
        bool cancelled = false;
        // The map is usually keyed by the client's idempotency key, so the send id has to be
        // looked for inside the receipts.
        for (auto it = sends.begin(); it != sends.end(); ++it) {
            const QJsonObject q = it.value().toObject();
            if (q.value("sendId").toString() == params.value("sendId").toString() &&
                q.value("sendsAtMs").toInteger() >= QDateTime::currentMSecsSinceEpoch() && q.value("queued").toBool()) {
                // The receipt is kept with queued set to false instead of being removed.
                // deliverDue then passes over it, and a repeat under the same key gets this
                // receipt back rather than queuing the mail afresh.
                QJsonObject c = q;
                c.insert("queued", false);
                it.value() = c;
                cancelled = true;
            }
        }
        d.insert("sends", sends);
        sandbox::store(state, kMailFile, d);
        // An unknown send, one already taken back and one whose time has passed are not errors;
        // they give cancelled false, which tells the client that nothing was stopped.
        return PlazaHttpResponse::json(QJsonObject{{"cancelled", cancelled}});
    }
    if (method == QLatin1String("mail.labels"))
        return PlazaHttpResponse::json(QJsonObject{{"labels", d.value("labels")}});
    if (method == QLatin1String("mail.drafts.list"))
        return PlazaHttpResponse::json(QJsonObject{{"enabled", d.value("draftsEnabled").toBool()}, {"drafts", d.value("drafts")}});
    if (method == QLatin1String("mail.drafts.act")) {
        QJsonArray drafts = d.value("drafts").toArray();
        const qsizetype i = sandbox::indexOf(drafts, params.value("id").toString());
        if (i < 0) return PlazaHttpResponse::error(404, QStringLiteral("This draft is gone."));
        // "skip" drops the draft from the list. Any other action fills in a canned answer that
        // greets the sender by name and marks the draft ready; doing so twice just writes the same
        // text again.
        if (params.value("action").toString() == QLatin1String("skip")) {
            drafts.removeAt(i);
        } else {
            QJsonObject draft = drafts[i].toObject();
            draft.insert("status", "ready");
            draft.insert("draft", QStringLiteral("Hi %1,\n\nThank you for your note. I will come back to you today.\n\nMaren")
                                      .arg(draft.value("from").toObject().value("name").toString()));
            drafts[i] = draft;
        }
        d.insert("drafts", drafts);
        sandbox::store(state, kMailFile, d);
        return sandbox::ok();
    }
    if (method == QLatin1String("mail.images.sign")) {
        QJsonObject images;
        for (const QJsonValue& u : params.value("urls").toArray()) {
            // The URL variant of base64 without padding has no "+", "/" or "=", so the encoded
            // address can stand in a query string unescaped. The image route has to decode it with
            // the same options.
            const QByteArray encoded = u.toString().toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
            images.insert(u.toString(), QStringLiteral("/api/plaza-mail/img?u=%1&s=%2")
                                            .arg(QString::fromLatin1(encoded), signatureOf(encoded)));
        }
        return PlazaHttpResponse::json(QJsonObject{{"images", images}});
    }
    // Four methods that change a single thread share the lookup, the 404 and the store; the
    // callback below holds what differs between them.
    if (method == QLatin1String("mail.pin") || method == QLatin1String("mail.snooze") ||
        method == QLatin1String("mail.label") || method == QLatin1String("mail.modify")) {
        const QString action = params.value("action").toString();
        static const QStringList actions{"done", "trash", "untrash", "unread", "inbox"};
        // The action is checked before the thread is touched. The callback treats what it does not
        // recognise as a move to the inbox, so a misspelt action would otherwise move the thread
        // there.
        if (method == QLatin1String("mail.modify") && !actions.contains(action))
            return PlazaHttpResponse::error(400, QStringLiteral("Unknown mail action."));
        const bool found = changeThread(d, params.value("threadId").toString(), [&](QJsonObject& t) {
            if (method == QLatin1String("mail.pin")) t.insert("pinned", params.value("pinned").toBool());
            else if (method == QLatin1String("mail.snooze")) t.insert("snoozedUntil", params.value("untilMs").toInteger());
            else if (method == QLatin1String("mail.label")) {
                QJsonArray labels = t.value("labels").toArray();
                // Labels are only added by this method, and one already on the thread is not added
                // a second time.
                if (!labels.contains(params.value("label"))) labels.append(params.value("label"));
                t.insert("labels", labels);
            } else if (action == QLatin1String("unread")) {
                // Marking the last message is enough, since the card shows a thread as unread when
                // any of its messages is.
                QJsonArray messages = t.value("messages").toArray();
                QJsonObject last = messages.last().toObject();
                last.insert("unread", true);
                messages[messages.size() - 1] = last;
                t.insert("messages", messages);
            } else {
                // "untrash" and "inbox" both lead to the inbox, whichever folder the thread was in
                // before.
                t.insert("folder", action == QLatin1String("done") ? "done"
                                   : action == QLatin1String("trash") ? "trash" : "inbox");
                // Moving a thread ends its snooze. If the time were kept, a thread put back into
                // the inbox would stay hidden from it until that time had passed.
                t.remove("snoozedUntil");
            }
        });
        // When no thread was found, d is unchanged, so the call returns without storing it.
        if (!found) return PlazaHttpResponse::error(404, QStringLiteral("This conversation is gone."));
        sandbox::store(state, kMailFile, d);
        return sandbox::ok();
    }
    return PlazaHttpResponse::error(400, QStringLiteral("Unknown mail method."));
}

}  // namespace

PLAZA_SANDBOX_ROUTES(mail) {
    using namespace sandbox;

    server.route("GET", "/api/plaza-mail/status", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(google::mailStatus(state, state.userFor(req)));
    });

    // The signed image proxy: a held picture for a correctly signed address, else 404.
    server.route("GET", "/api/plaza-mail/img", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QByteArray encoded = req.queryValue("u").toLatin1();
        // The signature is computed again from the parameter as it arrived and compared before
        // anything is decoded. A missing address and a wrong signature both get the same 404.
        if (encoded.isEmpty() || req.queryValue("s") != signatureOf(encoded)) return notFound();
        const QString address = QString::fromUtf8(
            QByteArray::fromBase64(encoded, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const QJsonObject images = object(state, kMailFile).value("images").toObject();
        // A correctly signed address with no picture of its own gets the placeholder. Only when
        // the data has neither is the answer 404.
        const QString held = images.value(address).toString(images.value("placeholder").toString());
        if (held.isEmpty()) return notFound();
        return PlazaHttpResponse::raw(200, "image/png", QByteArray::fromBase64(held.toLatin1()));
    });

    server.route("POST", "/api/plaza-mail/rpc", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject body = req.json();
        const QString method = body.value("method").toString();
        const QJsonObject params = body.value("params").toObject();
        // Calendar methods share this endpoint and are told apart by their prefix. They are given
        // the user, while mailRPC is not: the mailbox is one for everybody who uses the sandbox.
        if (method.startsWith(QLatin1String("calendar."))) return calendarRPC(state, state.userFor(req), method, params);
        return mailRPC(state, method, params);
    });
}
