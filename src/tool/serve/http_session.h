// One connection of the server: its requests read and answered in turn until the client closes it
// or asks for the end, a file's bytes streamed piece by piece from the tree, so that a client
// reading a large file holds one piece in memory at a time.
#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "tool/mount/mount_log.h"
#include "tool/mount/mounted_tree.h"
#include "tool/serve/connection_watch.h"
#include "tool/serve/request_router.h"

namespace ostrel {

// watch: told when the client must act by, and when a request carried the token; timeouts: how
// long the client may take.
void ServeConnection(boost::asio::ip::tcp::socket& socket, RequestRouter& router, MountLog& log,
                     ConnectionWatch& watch, const ConnectionTimeouts& timeouts);

}  // namespace ostrel
