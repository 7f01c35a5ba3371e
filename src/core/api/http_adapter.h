#pragma once

#include <QList>
#include <QSslCertificate>

#include <memory>

class QNetworkAccessManager;

// The network access of the service's client. Before its first connection
// the two public ISRG roots (X2, then X1) join the process-wide default trust
// store, so that the service's certificates verify on machines whose own
// store lacks them (older Windows installations); every later connection of
// the process trusts them too.
std::unique_ptr<QNetworkAccessManager> buildHttpClientAdapter();

// Adds the two roots to the default trust store, whose system roots stay
// trusted; does nothing the second time. Safe on any thread: a call made
// while another thread installs them waits until they are in.
void installTrustedRoots();

// ISRG Root X2 and ISRG Root X1, in that order.
QList<QSslCertificate> trustedRootCertificates();
