// Speed of a private message between two programs on the session bus:
// UWM_QUERY_CALL_ACTIVE from a peer (this program, through the window bus,
// as quillmont-peer sends it) to a running dialer and back, against a bare
// Qt D-Bus method call to a second program that only answers it, measured
// side by side in alternating rounds.
//
//   qd_bus_bench DIALER          (under dbus-run-session; scripts/bench-bus.sh)
//   qd_bus_bench --echo          the answering program, started by the bench itself
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/schema.h"
#include "frame/messages.h"
#include "platform/bus/window_bus.h"
#include "platform/sqlclient/admin.h"
#include "platform/sqlclient/sqlclient.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kEchoService = "org.quillmont.Bench.Echo";
constexpr const char* kEchoPath = "/Echo";
// Has to equal the Q_CLASSINFO literal on Echo, the interface name its slots are exported under.
constexpr const char* kEchoInterface = "org.quillmont.Bench.Echo";
constexpr int kRounds = 20;
constexpr int kCallsPerRound = 250;
constexpr int kWarmUp = 200;

// Gives the baseline: the slot does no work, so a call to it costs just the bus round trip and
// Qt's handling of the message.
class Echo : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillmont.Bench.Echo")
public Q_SLOTS:
    // The same arguments and result as the window bus's SendMessage.
    qlonglong Query(uint, uint, qulonglong, qlonglong) { return 0; }
};

int Accept() { return 1; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Collects output until a line with prefix in it is complete, since a pipe may deliver it in
// pieces; *line gets the text from prefix up to the newline. Gives up after 200 waits of at most
// 100 ms, about 20 seconds, and then leaves *line alone.
bool WaitForLine(QProcess& p, const char* prefix, std::string* line) {
    std::string all;
    for (int i = 0; i < 200; ++i) {
        p.waitForReadyRead(100);
        all += p.readAllStandardOutput().toStdString();
        std::size_t at = all.find(prefix);
        if (at != std::string::npos && all.find('\n', at) != std::string::npos) {
            *line = all.substr(at, all.find('\n', at) - at);
            return true;
        }
        QCoreApplication::processEvents();
    }
    return false;
}

int RunEcho() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    Echo echo;
    if (!bus.registerService(QString::fromLatin1(kEchoService)) ||
        !bus.registerObject(QString::fromLatin1(kEchoPath), &echo, QDBusConnection::ExportAllSlots))
        return 1;
    // Printed only once name and object are registered, since the bench goes on to call them after
    // seeing this line.
    std::printf("ready\n");
    // stdout is a pipe here and fully buffered; without the flush the line would stay in the
    // buffer while exec() runs.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Creates the database the dialer will log in to, with one account and the tables. The environment
// is set before DbInit and also reaches the dialer, which is started later with a copy of it.
bool MakeDatabase(const fs::path& dir) {
    setenv("QD_DATA_DIR", dir.c_str(), 1);
    setenv("QD_DATABASES_CONF", "", 1);
    setenv("QD_PWHASH", "min", 1);
    setenv("QD_CONFIG_FILE", "", 1);
    sqlclient::DbInit(Accept);
    if (sqlclient::CreateDatabase("demo") != sqlclient::kDbOk) return false;
    if (sqlclient::AddAccount("demo", "DEMO", "SECRET") != sqlclient::kDbOk) return false;
    sqlclient::DbHandle h = 0;
    if (sqlclient::DbConnect(&h, "DEMO/DEMO/SECRET", 0) != sqlclient::kDbOk) return false;
    for (const std::string& s : SchemaStatements(SchemaBackend::kSqlite))
        if (sqlclient::DbExecute(h, s.c_str(), 0) != sqlclient::kDbOk) return false;
    // Makes the tables visible to the dialer, which works in another process.
    sqlclient::DbCommit(h);
    sqlclient::DbDisconnect(h);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Comes before the usage check, which would let "--echo" through as a dialer's path.
    if (argc == 2 && std::string(argv[1]) == "--echo") return RunEcho();
    if (argc != 2) {
        std::fprintf(stdout, "usage: qd_bus_bench DIALER\n");
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("qd-bus-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    if (!MakeDatabase(dir)) {
        std::printf("the test database could not be made\n");
        return 1;
    }
    bus::WindowBus windowBus;
    if (!windowBus.Start()) return 1;

    QProcess echo, dialer;
    echo.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--echo")});
    std::string line;
    if (!WaitForLine(echo, "ready", &line)) {
        std::printf("the answering program did not start\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    dialer.setProcessEnvironment(env);
    dialer.start(QString::fromLocal8Bit(argv[1]), {QStringLiteral("/Login"), QStringLiteral("/Ldemo/demo/secret")});
    win::HWND d = 0;
    // Looks for the window up to 100 times, about 10 seconds at most; the wait for output serves
    // as the pause.
    for (int i = 0; i < 100 && d == 0; ++i) {
        dialer.waitForReadyRead(100);
        d = win::FindWindow("DOVODIDO", nullptr);
    }
    if (d == 0) {
        std::printf("the dialer did not start\n");
        return 1;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kEchoService), QString::fromLatin1(kEchoPath),
                                       QString::fromLatin1(kEchoInterface), QStringLiteral("Query"));
    // The casts fix the argument types to those of Echo::Query; D-Bus does not convert them, so a
    // plain int would match no slot.
    call << uint(d) << uint(UWM_QUERY_CALL_ACTIVE) << qulonglong(0) << qlonglong(0);
    auto bare = [&] { return bus.call(call).type() == QDBusMessage::ReplyMessage; };
    // In the timed rounds an answer other than 0 ends the bench.
    auto query = [&] { return win::SendMessage(d, UWM_QUERY_CALL_ACTIVE, 0, 0) == 0; };

    // These results are dropped, so that first-use costs stay out of the samples.
    for (int i = 0; i < kWarmUp; ++i) {
        bare();
        query();
    }
    std::vector<double> bareUs, queryUs;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kCallsPerRound; ++i) {
            // The two calls alternate, so a busy moment falls on both alike; t1 ends one interval
            // and starts the next.
            auto t0 = Clock::now();
            if (!bare()) return 1;
            auto t1 = Clock::now();
            if (!query()) return 1;
            auto t2 = Clock::now();
            bareUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            queryUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        }
    }
    // With 5000 samples of each, 20 rounds of 250, these are the values at index 2500 after
    // sorting.
    const double b = Median(bareUs), q = Median(queryUs);
    std::printf("| Round trip | Median |\n|---|---|\n");
    std::printf("| bare Qt D-Bus method call between two programs | %.1f us |\n", b);
    std::printf("| UWM_QUERY_CALL_ACTIVE, peer to dialer and back | %.1f us |\n", q);
    std::printf("| ratio | %.2f |\n", q / b);
    std::printf("(%d calls of each, alternating)\n", kRounds * kCallsPerRound);

    // Asks the dialer to end and gives it up to 5 seconds before its data folder is removed.
    win::SendMessage(d, UWM_EXIT_DIALER, 0, 0);
    dialer.waitForFinished(5000);
    // The answering program sits in its event loop and has no message that ends it, so it is
    // killed.
    echo.kill();
    echo.waitForFinished(5000);
    fs::remove_all(dir);
    return 0;
}

#include "bus_bench.moc"
