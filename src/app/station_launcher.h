#pragma once

#include "app/command_line.h"

#include <QList>

class QApplication;

// `varnelo --station`: the ward station window, subscribed to varnelo/v1/<ward>/+/# with the
// same ward options as a bedside (the address, the ward ID, the CA and the station's own
// certificate and key; --bed names the station, "station" by default), or with --beds N made-up
// beds and no broker at all. It has no device link and writes nothing in the data folder (it
// reads the settings there: language and theme). SIGTERM and SIGINT close it. Returns the exit
// status.
int runStation(QApplication &application, const QList<CommandLineExtension> &extensions);
