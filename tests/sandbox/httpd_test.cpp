#include "support/loopback.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <gtest/gtest.h>

namespace {

QNetworkReply* get(QNetworkAccessManager& nam, const PlazaLoopbackServer& server, const QString& path) {
    QNetworkRequest req(QUrl(server.baseUrl() + path));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(server.ca());
    req.setSslConfiguration(conf);
    QNetworkReply* reply = nam.get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return reply;
}

}  // namespace

TEST(LoopbackServer, RoutesCapturesAndRecordsOverTls) {
    PlazaLoopbackServer server;
    server.route("GET", "/api/rooms/:id/messages", [](const PlazaHttpRequest& r) {
        return PlazaHttpResponse::json(QJsonObject{{"room", r.params.value(0)}, {"q", r.queryValue("q")}});
    });
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> reply(get(nam, server, "api/rooms/a%2Fb/messages?q=x%26y"));
    ASSERT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
    EXPECT_EQ(o.value("room").toString(), "a/b");
    EXPECT_EQ(o.value("q").toString(), "x&y");
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().first().path, "/api/rooms/a%2Fb/messages");
}

TEST(LoopbackServer, FaultSwitchAnswersNextRequestOnly) {
    PlazaLoopbackServer server;
    server.route("GET", "/x", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });
    server.pushFault(PlazaHttpResponse::raw(502, "text/html", "<html>"));
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> first(get(nam, server, "x"));
    EXPECT_EQ(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 502);
    std::unique_ptr<QNetworkReply> second(get(nam, server, "x"));
    EXPECT_EQ(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
}
