/*
 * By default retirement leaves deletion to the event loop, not the caller.
 */
#include "viewmodels/device_channel.h"

DeviceChannel::DeviceChannel(QObject *parent)
    : QObject(parent)
{}

DeviceChannel::~DeviceChannel() = default;

void DeviceChannel::retire()
{
    deleteLater();
}
