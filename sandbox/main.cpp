// plaza-sandbox: the local stand-in Plaza service (HTTPS on loopback, scripted data).
#include "core/registry.h"
#include "plaza_config.h"
#include "core/build_paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Brings the service up in a fixed order: certificate, data, fault token, routes, then the TLS
// listener, and hands over to the event loop. Each step that fails names its folder or port on
// stderr and ends with exit code 1, before the listening line is printed to stdout. The chosen
// options travel to the routes in the shared state object.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Local stand-in for the Plaza service"));
    cli.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Loopback port"), QStringLiteral("port"),
                               QString::number(PlazaConfig::sandboxPort));
    QCommandLineOption stateOpt(QStringLiteral("state"), QStringLiteral("Certificate and state folder"),
                                QStringLiteral("dir"), plazaSandboxStateDir());
    QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("Data folder"), QStringLiteral("dir"),
                               plazaSandboxDataDir());
    QCommandLineOption genOpt(QStringLiteral("generate"), QStringLiteral("Serve large generated data sets of N rows"),
                              QStringLiteral("n"), QStringLiteral("0"));
    QCommandLineOption certOpt(QStringLiteral("certificate-only"),
                               QStringLiteral("Make (or check) the certificate in the state folder and exit"));
    cli.addOptions({portOpt, stateOpt, dataOpt, genOpt, certOpt});
    cli.process(app);

    QTextStream err(stderr);
    const auto cert = PlazaTestCertificate::ensure(cli.value(stateOpt));
    if (!cert) {
        err << "plaza-sandbox: could not make or read the certificate in " << cli.value(stateOpt) << "\n";
        return 1;
    }
    // Comes after the certificate is ensured but before any data is read, so this mode works with
    // no usable data folder.
    if (cli.isSet(certOpt)) return 0;
    PlazaSandboxState state;
    if (!PlazaSandboxRegistry::loadData(state, cli.value(dataOpt))) {
        err << "plaza-sandbox: could not read the data in " << cli.value(dataOpt) << "\n";
        return 1;
    }
    // Must be set before installAll(): the books routes read it once, while they are being
    // installed. Text that is no number gives 0, which leaves the data set as loaded.
    state.generateRows = cli.value(genOpt).toInt();
    state.stateDir = cli.value(stateOpt);
    if (!state.writeFaultToken(cli.value(stateOpt))) {
        err << "plaza-sandbox: could not write the fault switch token in " << cli.value(stateOpt) << "\n";
        return 1;
    }
    // Declared after state, so it is destroyed first: the route handlers hold a reference to
    // state.
    PlazaHttpServer server;
    PlazaSandboxRegistry::installAll(server, state);
    if (!server.listenTls(cert->cert, cert->key, quint16(cli.value(portOpt).toUInt()))) {
        err << "plaza-sandbox: could not listen on 127.0.0.1:" << cli.value(portOpt) << "\n";
        return 1;
    }
    QTextStream(stdout) << "plaza-sandbox listening on " << server.baseUrl() << Qt::endl;
    return app.exec();
}
