// Serves the sample source and target databases on two fixed 127.0.0.1 ports until Ctrl+C, for
// trying the program by hand (see scripts/sample). Not part of the program.
#include "support/sample/SampleServer.h"

#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <exception>

namespace {

std::uint16_t PortArgument(int argc, char** argv, int index, std::uint16_t fallback)
{
    if (argc <= index)
        return fallback;
    bool ok = false;
    const uint port = QString::fromLocal8Bit(argv[index]).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        throw std::invalid_argument("a port is a number from 1 to 65535");
    return static_cast<std::uint16_t>(port);
}

} // namespace

int main(int argc, char** argv)
{
    // The servers run on threads of their own; the main thread only waits for the signal.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    QTextStream out(stdout);
    try {
        Sample::SampleServer source(Sample::Source(), PortArgument(argc, argv, 1, 14331));
        Sample::SampleServer target(Sample::Target(), PortArgument(argc, argv, 2, 14332));
        out << "Two sample SQL Servers are running (TLS, with a certificate made just now).\n\n"
            << "Add them as a comparison in Tessary Rowsmith (New comparison), each side with:\n"
            << "  Sign-in:  SQL login, user " << Sample::UserName << ", password " << Sample::Password << "\n"
            << "  Trust the server certificate: ticked (its CA is " << source.CaFile() << ")\n"
            << "  Source:   server " << source.Address() << ", database " << source.Database().name << "\n"
            << "  Target:   server " << target.Address() << ", database " << target.Database().name << "\n\n"
            << "Tables: dbo.Customers differs (258 rows, three pages), dbo.Products is the same,\n"
            << "dbo.Notes has no key, and reading dbo.Orders fails on the target.\n"
            << "Press Ctrl+C to stop them.\n";
        out.flush();
        int signal = 0;
        sigwait(&stop, &signal);
        out << "Stopped.\n";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The sample servers could not start: %s\n", e.what());
        return 1;
    }
    return 0;
}
