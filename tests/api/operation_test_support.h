// Shared pieces of the operation-family tests: a signed-in client whose server answers every
// request with one canned reply, and the last request as the server saw it.
#pragma once

#include "api_test_util.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

struct CannedReplyClient {
    PlazaTestClient c;
    QByteArray replyBody = "{}";
    int replyStatus = 200;

    CannedReplyClient() {
        c.signIn();
        c.server.setFallback([this](const PlazaHttpRequest&) {
            PlazaHttpResponse r = PlazaHttpResponse::raw(replyStatus, "application/json", replyBody);
            return r;
        });
    }
    void reply(const QByteArray& json, int status = 200) {
        replyBody = json;
        replyStatus = status;
    }
    PlazaAPI& api() { return c.api; }
};

// One request as the server received it.
struct SentRequest {
    QByteArray method;
    QByteArray target;  // raw path and query, still percent-encoded
    std::optional<QJsonObject> body;
    QByteArray contentType;
    QByteArray csrf;
    QByteArray cookie;
};

inline SentRequest lastRequest(const PlazaLoopbackServer& server) {
    const QList<PlazaHttpRequest> all = server.requests();
    if (all.isEmpty()) return {};
    const PlazaHttpRequest& r = all.last();
    SentRequest s{r.method, r.target, std::nullopt, r.header("content-type"), r.header("x-csrf-token"),
                  r.cookie("plaza_session")};
    if (!r.body.isEmpty()) s.body = QJsonDocument::fromJson(r.body).object();
    return s;
}

// One row of an operation table: what to call, the reply it gets, and what must be sent.
struct OpCase {
    const char* name;
    std::function<void(PlazaAPI&)> call;
    QByteArray reply;
    QByteArray method;
    QByteArray target;
    std::optional<QJsonObject> body;  // nullopt: no body at all
};

// Runs each case against a fresh canned reply and checks method, raw target, headers and body.
inline void runOpTable(const QList<OpCase>& cases) {
    for (const OpCase& op : cases) {
        SCOPED_TRACE(op.name);
        CannedReplyClient client;
        client.reply(op.reply);
        EXPECT_EQ(outcomeOf([&] { op.call(client.api()); }), ok());
        ASSERT_EQ(client.c.server.requestCount(), 1);
        const SentRequest sent = lastRequest(client.c.server);
        EXPECT_EQ(sent.method, op.method);
        EXPECT_EQ(sent.target, op.target);
        EXPECT_EQ(sent.body, op.body);
        EXPECT_EQ(sent.cookie, "test-cookie");
        if (op.method == "GET") {
            EXPECT_TRUE(sent.csrf.isEmpty());
            EXPECT_TRUE(sent.contentType.isEmpty());
        } else {
            EXPECT_EQ(sent.csrf, "test-csrf");
            EXPECT_EQ(sent.contentType, "application/json");
        }
    }
}

// Runs `call` against `reply` and gives how it ended.
inline CallOutcome outcomeWithReply(const QByteArray& reply, const std::function<void(PlazaAPI&)>& call,
                                    int* requests = nullptr) {
    CannedReplyClient client;
    client.reply(reply);
    const CallOutcome o = outcomeOf([&] { call(client.api()); });
    if (requests) *requests = client.c.server.requestCount();
    return o;
}

inline QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }
