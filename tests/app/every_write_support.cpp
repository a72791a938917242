// The support board's writes in the table of every write.
#include "every_write.h"

#include "support_board/support_board_model.h"

#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// The support board page's model, signed in as the board's admin, with task t1 open.
class SupportBoardDrive : public PlazaWriteDriveBase {
public:
    explicit SupportBoardDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaSupportBoardModel>(client.api, [] {}, PlazaSupportViewMemory(&settings));
        QObject::connect(model.get(), &PlazaSupportBoardModel::errorChanged, [this] { sawDone(model->error() == doneText); });
    }
    bool quiet() override { return ran() && !model->busy() && !model->loading(); }
    void showTask(const QString& id) {
        runTask(model->load());
        model->setSelectedTask(id);
        ASSERT_TRUE(plazaWriteWait([&] { return model->selectedDetail() && model->selectedDetail()->id == id; }));
    }
    // The sandbox's stored detail of a task.
    QJsonObject detail(const QString& id) {
        return client.sandbox->data.value("support").toObject().value("details").toObject().value(id).toObject();
    }
    void setDetail(const QString& id, const QJsonObject& d) {
        QJsonObject support = client.sandbox->data.value("support").toObject();
        QJsonObject details = support.value("details").toObject();
        details.insert(id, d);
        support.insert("details", details);
        client.sandbox->data.insert("support", support);
    }
    bool saysDone() override { return saidDone() || model->error() == doneText; }

    PlazaTestClient& client;
    QTemporaryDir dir;
    QSettings settings{dir.filePath("prefs.ini"), QSettings::IniFormat};
    std::unique_ptr<PlazaSupportBoardModel> model;
    QString doneText;
};

// Time typed as "030" minutes: the service stores 30.
class TimeLogDrive : public SupportBoardDrive {
public:
    explicit TimeLogDrive(PlazaTestClient& c) : SupportBoardDrive(c) { doneText = QStringLiteral("The time was logged."); }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/support/board/tasks/t1/time"; }
    void prepare() override {
        showTask(QStringLiteral("t1"));
        model->manualMinutes = QStringLiteral("030");
        model->timeNote = QStringLiteral("Call with the owner");
    }
    void press() override { run(model->logTime(*model->task())); }
    void reload() override { run(model->loadTaskDetail(QStringLiteral("t1"))); }
    int records() override { return int(detail(QStringLiteral("t1")).value("time").toArray().size()); }
    void addOlderTwin() override {
        QJsonObject d = detail(QStringLiteral("t1"));
        QJsonArray time = d.value("time").toArray();
        time.append(QJsonObject{{"id", "tm-older"}, {"user_name", "Maren Halvorn"}, {"started_at", "2026-12-01T15:00:00Z"},
                                {"ended_at", QJsonValue::Null}, {"minutes", 30}, {"note", "Call with the owner"}});
        d.insert("time", time);
        setDetail(QStringLiteral("t1"), d);
    }
    bool keptTyping() override {
        return model->manualMinutes == QLatin1String("030") && model->timeNote == QLatin1String("Call with the owner");
    }
};

template <class D> std::function<std::unique_ptr<PlazaWriteDrive>(PlazaTestClient&)> drive() {
    return [](PlazaTestClient& c) { return std::make_unique<D>(c); };
}

const PlazaWriteRows rows{
    PlazaWriteRow::held("logSupportTime", "PlazaSupportBoardModel", "time log", drive<TimeLogDrive>()),
};

}  // namespace
