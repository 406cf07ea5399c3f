"""ostrel serve speaking HTTP and WebDAV to a client that sends exactly what it is told: the token
and Host checks, paths that try to leave the tree, every writing method, ranges, PROPFIND depths
and bodies, a file that does not decrypt. Usage: serve_protocol_test.py OSTREL [BUILD_DIR]"""

import http.client
import os
import re
import signal
import socket
import subprocess
import stat
import sys
import tempfile
import time
import urllib.parse
import unittest
import xml.etree.ElementTree as ElementTree

from serve_fixture import ServedTree, TREE

OSTREL = sys.argv.pop(1)
del sys.argv[1:2]  # the build folder, where artefacts would go
DAV = "{DAV:}"


class ServeProtocolTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.served = ServedTree(OSTREL)

    @classmethod
    def tearDownClass(cls):
        status = cls.served.stop()
        assert status == 0, "ostrel serve ended with %r: %s" % (status, cls.served.stderr)

    def request(self, method, path, body=None, headers=None, host=None):
        connection = http.client.HTTPConnection(self.served.host, self.served.port, timeout=60)
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        connection.putheader("Host", host if host is not None else self.served.authority)
        for name, value in (headers or {}).items():
            connection.putheader(name, value)
        if body is not None:
            connection.putheader("Content-Length", str(len(body)))
        connection.endheaders(body)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response, data

    def path(self, relative=""):
        return "/%s/%s" % (self.served.token, relative)

    def test_refuses_requests_without_the_token_or_for_another_host(self):
        for path in ["/", "/a.txt", "/%s/a.txt" % ("0" * 40), "/%sx/a.txt" % self.served.token,
                     "/%s/a.txt" % self.served.token[:-1]]:
            response, data = self.request("GET", path)
            self.assertEqual(response.status, 401, path)
            self.assertNotIn(b"hello", data)
        for host in ["evil.example:%d" % self.served.port, "127.0.0.1", "127.0.0.1:1", ""]:
            response, data = self.request("GET", self.path("a.txt"), host=host)
            self.assertEqual(response.status, 403, host)
            self.assertNotIn(b"hello", data)
        response, data = self.request("GET", self.path("a.txt"),
                                      host="localhost:%d" % self.served.port)
        self.assertEqual((response.status, data), (200, TREE["a.txt"]))
        # A token wrong in its last letter only; no Host at all (HTTP/1.0 may leave it out); two
        # Host fields, of which a check of one would let the other through.
        last = "0" if self.served.token[-1] != "0" else "1"
        response, data = self.request("GET", "/%s/a.txt" % (self.served.token[:-1] + last))
        self.assertEqual(response.status, 401)
        get = b"GET " + self.path("a.txt").encode()
        answer = self.served.raw(get + b" HTTP/1.0\r\n\r\n")
        self.assertTrue(answer.startswith(b"HTTP/1.0 403 "), answer[:60])
        for hosts in [[self.served.authority, "evil.example"], [self.served.authority] * 2]:
            answer = self.served.raw(get + b" HTTP/1.1\r\n" +
                                     b"".join(b"Host: %s\r\n" % h.encode() for h in hosts) +
                                     b"Connection: close\r\n\r\n")
            self.assertTrue(answer.startswith(b"HTTP/1.1 400 "), (hosts, answer[:60]))
            self.assertNotIn(b"hello", answer)

    def test_a_request_that_will_be_refused_is_not_invited_to_send_its_body(self):
        # "Expect: 100-continue" asks whether to send the body: a request for another host or
        # without the token gets its refusal instead, never a go-ahead.
        token = self.served.token.encode()
        for host, path, status in [(b"evil.example", b"/" + token + b"/", b"403"),
                                   (self.served.authority.encode(), b"/" + b"0" * 40 + b"/", b"401"),
                                   (self.served.authority.encode(), b"/" + token + b"/%2e%2e/",
                                    b"400")]:
            answer = self.served.raw(b"PROPFIND " + path + b" HTTP/1.1\r\nHost: " + host +
                                     b"\r\nDepth: 1\r\nExpect: 100-continue\r\n"
                                     b"Content-Length: 20\r\n\r\n")
            self.assertTrue(answer.startswith(b"HTTP/1.1 " + status + b" "), (path, answer[:60]))
            self.assertNotIn(b"100 Continue", answer)
        answer = self.served.raw(b"PROPFIND /" + token + b"/ HTTP/1.1\r\nHost: " +
                                 self.served.authority.encode() + b"\r\nDepth: 0\r\n"
                                 b"Expect: 100-continue\r\nContent-Length: 0\r\n"
                                 b"Connection: close\r\n\r\n")
        self.assertTrue(answer.startswith(b"HTTP/1.1 207 "), answer[:60])

    def test_paths_never_leave_the_tree(self):
        token = self.served.token.encode()
        for path in [b"/../secret.txt", b"/sub/../../secret.txt", b"/%2e%2e/secret.txt",
                     b"/%2E%2E/secret.txt", b"/sub/%2e%2e/%2e%2e/secret.txt", b"/a.txt%00.png",
                     b"/%00", b"/sub%2f..%2f..%2fsecret.txt", b"/./a.txt"]:
            answer = self.served.raw(b"GET /" + token + path + b" HTTP/1.1\r\nHost: " +
                                     self.served.authority.encode() +
                                     b"\r\nConnection: close\r\n\r\n")
            self.assertTrue(answer.startswith(b"HTTP/1.1 400 "), (path, answer[:60]))
            self.assertNotIn(b"outside the source", answer)

    def test_nothing_can_be_written(self):
        before = sorted(p.name for p in self.served.source.rglob("*"))
        for method in ["PUT", "POST", "DELETE", "MKCOL", "COPY", "MOVE", "PROPPATCH", "PATCH"]:
            response, _ = self.request(method, self.path("a.txt"), body=b"x",
                                       headers={"Destination": self.path("b.txt")})
            self.assertEqual(response.status, 403, method)
        for method in ["LOCK", "UNLOCK", "TRACE", "SEARCH"]:
            response, _ = self.request(method, self.path("a.txt"), body=b"",
                                       headers={"Lock-Token": "<opaquelocktoken:x>"})
            self.assertEqual(response.status, 405, method)
            self.assertIn("PROPFIND", response.getheader("Allow"))
        self.assertEqual(sorted(p.name for p in self.served.source.rglob("*")), before)
        response, data = self.request("GET", self.path("a.txt"))
        self.assertEqual(data, TREE["a.txt"])

    def test_options_say_what_windows_needs(self):
        response, _ = self.request("OPTIONS", self.path())
        self.assertEqual(response.status, 200)
        self.assertEqual(response.getheader("DAV"), "1")
        self.assertEqual(response.getheader("MS-Author-Via"), "DAV")
        self.assertIn("PROPFIND", response.getheader("Allow"))

    def test_files_whole_and_in_ranges(self):
        big = TREE["sub/big.bin"]
        length = len(big)
        self.assertEqual(self.served.decrypted("sub/big.bin.2crypt"), big)
        response, data = self.request("GET", self.path("sub/big.bin"))
        self.assertEqual((response.status, data), (200, big))
        self.assertEqual(response.getheader("Accept-Ranges"), "bytes")
        cases = [("bytes=0-0", 0, 0), ("bytes=131071-131072", 131071, 131072),
                 ("bytes=%d-" % (length - 5), length - 5, length - 1),
                 ("bytes=%d-%d" % (length - 1, length + 100), length - 1, length - 1),
                 ("bytes=-17", length - 17, length - 1), ("bytes=1000000-2999999", 1000000, 2999999)]
        for header, first, last in cases:
            response, data = self.request("GET", self.path("sub/big.bin"), headers={"Range": header})
            self.assertEqual(response.status, 206, header)
            self.assertEqual(response.getheader("Content-Range"),
                             "bytes %d-%d/%d" % (first, last, length), header)
            self.assertEqual(data, big[first:last + 1], header)
        for header in ["bytes=%d-" % length, "bytes=%d-%d" % (length + 5, length + 9)]:
            response, data = self.request("GET", self.path("sub/big.bin"), headers={"Range": header})
            self.assertEqual(response.status, 416, header)
            self.assertEqual(response.getheader("Content-Range"), "bytes */%d" % length)
        response, data = self.request("HEAD", self.path("sub/big.bin"))
        self.assertEqual((response.status, data), (200, b""))
        self.assertEqual(response.getheader("Content-Length"), str(length))
        response, data = self.request("GET", self.path("sub/deeper/empty.txt"))
        self.assertEqual((response.status, data), (200, b""))
        # A file named as a directory is not there.
        for method in ["GET", "HEAD"]:
            response, data = self.request(method, self.path("a.txt/"))
            self.assertEqual(response.status, 404, method)
            self.assertNotIn(b"hello", data)

    def test_head_then_get_on_one_connection(self):
        # After a HEAD the next answer starts at once: a body sent after it would be read as the
        # start of the next answer.
        for relative, body in [("a.txt", TREE["a.txt"]), ("sub/", b"</html>\n\r\n0\r\n\r\n")]:
            request = b"%s " + self.path(relative).encode() + b" HTTP/1.1\r\nHost: " + \
                self.served.authority.encode() + b"\r\n%s\r\n"
            answer = self.served.raw(request % (b"HEAD", b"") +
                                     request % (b"GET", b"Connection: close\r\n"))
            head, _, rest = answer.partition(b"\r\n\r\n")
            self.assertTrue(head.startswith(b"HTTP/1.1 200 "), (relative, head[:60]))
            self.assertTrue(rest.startswith(b"HTTP/1.1 200 "), (relative, rest[:60]))
            self.assertTrue(rest.endswith(body), (relative, rest[-60:]))

    def test_every_answer_forbids_keeping_it(self):
        # Nothing decrypted, and no answer that holds the token, may stay in a cache.
        cases = [("GET", "a.txt", {}, 200), ("GET", "sub/big.bin", {"Range": "bytes=0-9"}, 206),
                 ("GET", "a.txt", {"Range": "bytes=99-"}, 416), ("HEAD", "a.txt", {}, 200),
                 ("GET", "", {}, 200), ("GET", "sub", {}, 301), ("GET", "missing", {}, 404),
                 ("GET", "report.doc?versions", {}, 200), ("OPTIONS", "", {}, 200),
                 ("PROPFIND", "", {"Depth": "1"}, 207), ("PROPFIND", "", {}, 403),
                 ("PUT", "a.txt", {}, 403), ("LOCK", "a.txt", {}, 405),
                 ("GET", "%2e%2e/x", {}, 400), ("GET", "broken.txt", {}, 403)]
        for method, relative, headers, status in cases:
            response, _ = self.request(method, self.path(relative), headers=headers,
                                       body=b"" if method in ("PUT", "LOCK") else None)
            if status is not None:
                self.assertEqual(response.status, status, (method, relative))
            self.assertEqual(response.getheader("Cache-Control"), "no-store", (method, relative))
        response, _ = self.request("GET", "/nothing/")
        self.assertEqual((response.status, response.getheader("Cache-Control")), (401, "no-store"))
        response, _ = self.request("GET", self.path(), host="evil.example")
        self.assertEqual((response.status, response.getheader("Cache-Control")), (403, "no-store"))
        answer = self.served.raw(b"GARBAGE\r\n\r\n")
        self.assertIn(b"Cache-Control: no-store\r\n", answer)

    def test_downloads_carry_the_plain_name(self):
        name = "sub/\u00fc \u00df & <x> 100%.txt"
        quoted = "/".join(urllib.parse.quote(part, safe="") for part in name.split("/"))
        response, data = self.request("GET", self.path(quoted) + "?download")
        self.assertEqual((response.status, data), (200, TREE[name]))
        self.assertEqual(response.getheader("Content-Disposition"),
                         "attachment; filename=\"__ __ & <x> 100%.txt\"; "
                         "filename*=UTF-8''%C3%BC%20%C3%9F%20%26%20%3Cx%3E%20100%25.txt")
        response, _ = self.request("GET", self.path("photo.png"))
        self.assertEqual(response.getheader("Content-Type"), "image/png")

    def test_a_file_that_does_not_open_is_shown_so_and_refused_for_good(self):
        # Damaged, or under another pass phrase: a refusal that clients do not retry, never
        # garbage, and no size or download link that would promise bytes.
        for query in ["", "?download", "?version=broken.txt"]:
            response, data = self.request("GET", self.path("broken.txt" + query))
            self.assertEqual(response.status, 403, query)
            self.assertIn(b"does not open", data)
            self.assertLess(len(data), 200)
        response, data = self.request("HEAD", self.path("broken.txt"))
        self.assertEqual(response.status, 403)
        response, data = self.request("GET", self.path("missing.txt"))
        self.assertEqual(response.status, 404)
        _, page = self.request("GET", self.path())
        row = page[page.index(b"broken.txt"):]
        row = row[:row.index(b"</tr>")]
        self.assertIn(b"does not open", row)
        self.assertNotIn(b"Download", row)
        self.assertNotIn(b" B<", row)
        response, data = self.propfind("", "1")
        for item in ElementTree.fromstring(data).iter(DAV + "response"):
            href = item.find(DAV + "href").text
            length = item.find(DAV + "propstat/" + DAV + "prop/" + DAV + "getcontentlength")
            if href.endswith("/broken.txt"):
                self.assertIsNone(length)
            elif href.endswith("/a.txt"):
                self.assertEqual(length.text, "6")

    def propfind(self, relative, depth, body=b""):
        headers = {"Content-Type": "application/xml"}
        if depth is not None:
            headers["Depth"] = depth
        return self.request("PROPFIND", self.path(relative), body=body, headers=headers)

    def test_propfind_lists_what_the_tree_shows(self):
        response, data = self.propfind("sub/", "1")
        self.assertEqual(response.status, 207)
        root = ElementTree.fromstring(data)
        found = {}
        for item in root.iter(DAV + "response"):
            href = urllib.parse.unquote(item.find(DAV + "href").text)
            prop = item.find(DAV + "propstat/" + DAV + "prop")
            found[href] = prop
        base = "/%s/sub/" % self.served.token
        self.assertEqual(sorted(found), sorted([base, base + "big.bin", base + "deeper/",
                                                base + "\u00fc \u00df & <x> 100%.txt"]))
        self.assertIsNotNone(found[base + "deeper/"].find(DAV + "resourcetype/" + DAV + "collection"))
        self.assertEqual(found[base + "big.bin"].find(DAV + "getcontentlength").text,
                         str(len(TREE["sub/big.bin"])))
        self.assertEqual(found[base + "\u00fc \u00df & <x> 100%.txt"].find(DAV + "displayname").text,
                         "\u00fc \u00df & <x> 100%.txt")
        for depth in ["0", "1"]:  # a file has nothing below it, at any depth
            response, data = self.propfind("sub/big.bin", depth)
            self.assertEqual(response.status, 207, depth)
            self.assertEqual(len(ElementTree.fromstring(data).findall(DAV + "response")), 1)

    def test_propfind_bodies_and_depths(self):
        for depth in ["infinity", None, "2"]:
            response, data = self.propfind("", depth)
            self.assertEqual(response.status, 403, depth)
            self.assertIn(b"propfind-finite-depth", data)
        asked = (b"<?xml version=\"1.0\"?><a:propfind xmlns:a=\"DAV:\"><a:prop><a:getcontentlength/>"
                 b"<z:color xmlns:z=\"urn:x\"/></a:prop></a:propfind>")
        response, data = self.propfind("a.txt", "0", asked)
        self.assertEqual(response.status, 207)
        statuses = [s.text for s in ElementTree.fromstring(data).iter(DAV + "status")]
        self.assertEqual(statuses, ["HTTP/1.1 200 OK", "HTTP/1.1 404 Not Found"])
        self.assertIn(b"<D:getcontentlength>6</D:getcontentlength>", data)
        for body in [b"<propfind xmlns=\"DAV:\"><prop>", b"not xml", b"<propfind/>",
                     b"<!DOCTYPE x [<!ENTITY a \"a\">]><propfind xmlns=\"DAV:\"><allprop/></propfind>"]:
            response, _ = self.propfind("", "1", body)
            self.assertEqual(response.status, 400, body)
        huge = b"<propfind xmlns=\"DAV:\"><prop>" + b"<displayname/>" * 60000 + b"</prop></propfind>"
        answer = self.served.raw(b"PROPFIND " + self.path().encode() + b" HTTP/1.1\r\nHost: " +
                                 self.served.authority.encode() + b"\r\nDepth: 1\r\n"
                                 b"Content-Length: %d\r\n\r\n" % len(huge) + huge)
        self.assertTrue(answer.startswith(b"HTTP/1.1 413 "), answer[:60])
        # The server still answers after all of these.
        response, data = self.request("GET", self.path("a.txt"))
        self.assertEqual(data, TREE["a.txt"])

    def test_directory_pages(self):
        response, data = self.request("GET", self.path("sub"))
        self.assertEqual(response.status, 301)
        self.assertEqual(response.getheader("Location"), self.path("sub/"))
        response, data = self.request("GET", self.path("sub/"))
        self.assertEqual(response.status, 200)
        self.assertTrue(response.getheader("Content-Type").startswith("text/html"))
        page = data.decode()
        self.assertIn("\u00fc \u00df &amp; &lt;x&gt; 100%.txt", page)
        self.assertIn("%C3%BC%20%C3%9F%20%26%20%3Cx%3E%20100%25.txt?download", page)
        self.assertNotIn("<script", page)
        self.assertEqual(response.getheader("Referrer-Policy"), "no-referrer")

    def test_versions_of_a_file(self):
        response, data = self.request("GET", self.path())
        self.assertIn(b"report.doc?versions\">2 versions</a>", data)
        self.assertNotIn(b"d20240131", data)  # the tree shows current copies, as mount does
        response, data = self.request("GET", self.path("report.doc?versions"))
        page = data.decode()
        self.assertLess(page.index("report.doc</a> (current)"),
                        page.index("report.d20240131-t120000.doc</a>"))
        stamped = "report.d20240131-t120000.doc"
        response, data = self.request("GET", self.path("report.doc?version=" + stamped +
                                                       "&download"))
        self.assertEqual((response.status, data), (200, TREE[stamped]))
        self.assertIn("filename=\"%s\"" % stamped, response.getheader("Content-Disposition"))
        response, data = self.request("GET", self.path("report.doc?version=report.doc"))
        self.assertEqual(data, TREE["report.doc"])
        for query, status in [("version=a.txt", 404), ("version=..", 400), ("version=%2e%2e", 400),
                              ("version=x%2f..%2fa.txt", 400), ("version=%00", 400)]:
            response, data = self.request("GET", self.path("report.doc?" + query))
            self.assertEqual(response.status, status, query)

    def test_malformed_requests(self):
        authority = self.served.authority.encode()
        for request in [b"GARBAGE\r\n\r\n", b"GET / HTTP/9.9\r\n\r\n",
                        b"GET /" + self.served.token.encode() + b"/ HTTP/1.1\r\nHost: " + authority +
                        b"\r\n" + b"X-Long: " + b"a" * 40000 + b"\r\n\r\n"]:
            answer = self.served.raw(request)
            # A 4xx with its reason, or the connection closed: never a 200, never a hang.
            self.assertTrue(answer == b"" or answer.startswith(b"HTTP/1.1 4"), answer[:60])


class ServeConnectionLimitsTest(unittest.TestCase):
    """Clients that hold connections without using them: they must not lock out the one that
    carries the token. The deadlines are short here so that the test waits little; nothing in it
    depends on how long anything takes."""

    TREE = {"large.bin": bytes(range(256)) * (64 * 1024), "<b>dir/x.txt": b"x\n"}

    def request_with_token(self, served, relative="x"):
        connection = http.client.HTTPConnection(served.host, served.port, timeout=120)
        connection.request("GET", "/%s/%s" % (served.token, relative))
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, data

    def test_connections_without_the_token_give_way(self):
        # Deadlines beyond the client's patience: only giving way lets the request in.
        served = ServedTree(OSTREL, ["--connection-timeout", "3600"], damaged=False,
                            tree=self.TREE)
        idle = []
        try:
            # More than the server serves at once, connected and silent, and one with half a
            # header.
            idle = [socket.create_connection((served.host, served.port)) for _ in range(20)]
            idle[0].sendall(b"GET /" + served.token.encode() + b"/ HTTP/1.1\r\nHost: ")
            self.assertEqual(self.request_with_token(served, "%3Cb%3Edir/x.txt"), (200, b"x\n"))
        finally:
            for connection in idle:
                connection.close()
            self.assertEqual(served.stop(), 0, served.stderr)

    def test_idle_slow_and_half_sent_requests_are_cut_off(self):
        served = ServedTree(OSTREL, ["--connection-timeout", "0.5"], damaged=False, tree=self.TREE)
        try:
            idle = socket.create_connection((served.host, served.port), timeout=120)
            half = socket.create_connection((served.host, served.port), timeout=120)
            half.sendall(b"GET /" + served.token.encode() + b"/x HTTP/1.1\r\nHost: " +
                         served.authority.encode() + b"\r\nX-Slow: ")
            # A reader that takes nothing: its window stays small, the answer's writes stall.
            slow = socket.socket()
            slow.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            slow.settimeout(120)
            slow.connect((served.host, served.port))
            slow.sendall(b"GET /" + served.token.encode() + b"/large.bin HTTP/1.1\r\nHost: " +
                         served.authority.encode() + b"\r\n\r\n")
            self.assertEqual(idle.recv(100), b"")  # shut by the server, not by the timeout here
            self.assertEqual(half.recv(100), b"")
            self.assertIn("its connection was shut", served.wait_for_error_output("was shut", 120))
            received = 0
            while True:
                chunk = slow.recv(1 << 20)
                if not chunk:
                    break
                received += len(chunk)
            self.assertLess(received, len(self.TREE["large.bin"]))
            for connection in (idle, half, slow):
                connection.close()
            # A client that asks in time is served as before.
            self.assertEqual(self.request_with_token(served, "%3Cb%3Edir/x.txt"), (200, b"x\n"))
        finally:
            self.assertEqual(served.stop(), 0, served.stderr)

    def test_directory_names_are_escaped_in_the_page(self):
        served = ServedTree(OSTREL, damaged=False, tree=self.TREE)
        try:
            status, page = self.request_with_token(served, "%3Cb%3Edir/")
            self.assertEqual(status, 200)
            self.assertNotIn(b"<b>", page)
            self.assertIn(b"&lt;b&gt;dir</a></nav>", page)  # the last part of the path
        finally:
            self.assertEqual(served.stop(), 0, served.stderr)


def chunks_of(body):
    """The chunks of a chunked body, which must end with its last chunk and nothing after."""
    chunks = []
    while True:
        size_line, _, body = body.partition(b"\r\n")
        size = int(size_line, 16)
        if size == 0:
            if body != b"\r\n":
                raise AssertionError("bytes after the last chunk: %r" % body[:60])
            return chunks
        if body[size:size + 2] != b"\r\n":
            raise AssertionError("a chunk cut short at %d" % len(b"".join(chunks)))
        chunks.append(body[:size])
        body = body[size + 2:]


class ServeLargeDirectoryTest(unittest.TestCase):
    """A directory of more entries than one page shows: its answers go out in pieces as they are
    written, whole and well-formed, and its page is shown a page at a time."""

    NAMES = ["file %04d <&>.txt" % n for n in range(2500)]

    @classmethod
    def setUpClass(cls):
        # Contents whose final blocks differ, so that the pass phrase has evidence to be judged by.
        tree = {"many/" + name: b"%05d\n" % n * 7 for n, name in enumerate(cls.NAMES)}
        tree["many/zz folder/inside.txt"] = b"inside\n"
        cls.served = ServedTree(OSTREL, damaged=False, tree=tree)

    @classmethod
    def tearDownClass(cls):
        status = cls.served.stop()
        assert status == 0, "ostrel serve ended with %r: %s" % (status, cls.served.stderr)

    def raw_request(self, method, relative, version, extra=b""):
        head, _, body = self.served.raw(
            b"%s /%s/%s %s\r\nHost: %s\r\nConnection: close\r\n%s\r\n" %
            (method, self.served.token.encode(), relative, version,
             self.served.authority.encode(), extra)).partition(b"\r\n\r\n")
        return head.decode().lower().split("\r\n"), body

    def listed(self, document):
        base = "/%s/many/" % self.served.token
        hrefs = [urllib.parse.unquote(item.find(DAV + "href").text)
                 for item in ElementTree.fromstring(document).iter(DAV + "response")]
        return sorted(href[len(base):] for href in hrefs)

    def test_propfind_is_sent_as_it_is_written_and_arrives_whole(self):
        expected = sorted(["", "zz folder/"] + self.NAMES)
        head, body = self.raw_request(b"PROPFIND", b"many/", b"HTTP/1.1", b"Depth: 1\r\n")
        self.assertEqual(head[0], "http/1.1 207 multi-status")
        self.assertIn("transfer-encoding: chunked", head)
        self.assertFalse([line for line in head if line.startswith("content-length")])
        chunks = chunks_of(body)
        # In pieces of bounded size, not one piece of the whole document.
        self.assertGreater(len(chunks), 2)
        self.assertLess(max(len(chunk) for chunk in chunks), 96 * 1024)
        self.assertEqual(self.listed(b"".join(chunks)), expected)
        # HTTP/1.0 has no chunks: the body ends with the connection, and is whole all the same.
        head, body = self.raw_request(b"PROPFIND", b"many/", b"HTTP/1.0", b"Depth: 1\r\n")
        self.assertEqual(head[0], "http/1.0 207 multi-status")
        self.assertFalse([line for line in head
                          if line.startswith(("content-length", "transfer-encoding"))])
        self.assertEqual(self.listed(body), expected)

    def test_the_page_shows_a_part_and_links_to_the_rest(self):
        def page(query):
            connection = http.client.HTTPConnection(self.served.host, self.served.port,
                                                    timeout=60)
            connection.request("GET", "/%s/many/%s" % (self.served.token, query))
            response = connection.getresponse()
            data = response.read().decode()
            connection.close()
            return response.status, data

        shown = []
        status, first = page("")
        self.assertEqual(status, 200)
        next_link = "/%s/many/?page=2\">Next</a>" % self.served.token
        self.assertIn(next_link, first[-1000:])  # at the bottom, after the rows
        status, second = page("?page=2")
        self.assertEqual(status, 200)
        self.assertIn("/%s/many/?page=1\">Previous</a>" % self.served.token, second)
        self.assertNotIn("Next</a>", second)
        for html in [first, second]:
            self.assertTrue(html.endswith("</html>\n"))
            shown += [name.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")
                      for name in re.findall(r'<td class="name"><a [^>]*>([^<]*)</a>', html)]
        # Every entry once, the directory first, then the files by name.
        self.assertEqual(shown, ["zz folder"] + self.NAMES)
        for query, status in [("?page=3", 404), ("?page=0", 400), ("?page=x", 400),
                              ("?page=", 400)]:
            self.assertEqual(page(query)[0], status, query)


class ServeChangingFileTest(unittest.TestCase):
    """A backup that the synchronizer writes into while it is served: what a client gets is always
    one version of a file, and it can tell versions apart."""

    OLD = bytes(range(256)) * (64 * 1024)
    NEW = bytes(255 - (i & 0xFF) for i in range(len(OLD)))

    def setUp(self):
        self.served = ServedTree(OSTREL, damaged=False,
                                 tree={"a.txt": b"first\n", "large.bin": self.OLD})

    def tearDown(self):
        self.assertEqual(self.served.stop(), 0, self.served.stderr)

    def encrypted(self, plain):
        """plain encrypted under the served tree's pass phrase."""
        return subprocess.run([OSTREL, "encrypt", "-", "--passphrase-env", "P"], input=plain,
                              env=self.served.environment(), capture_output=True,
                              check=True).stdout

    def get(self, relative, headers=None):
        connection = http.client.HTTPConnection(self.served.host, self.served.port, timeout=120)
        connection.request("GET", "/%s/%s" % (self.served.token, relative), headers=headers or {})
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response, data

    def test_validators_name_the_encrypted_file_and_if_range_honours_them(self):
        response, _ = self.get("a.txt")
        old_tag, modified = response.getheader("ETag"), response.getheader("Last-Modified")
        # Another file of the same length and time put in its place by a rename.
        path = self.served.source / "a.txt.2crypt"
        times = path.stat()
        replacement = self.served.root / "replacement"
        replacement.write_bytes(self.encrypted(b"other\n"))
        os.utime(replacement, ns=(times.st_atime_ns, times.st_mtime_ns))
        os.replace(replacement, path)
        response, data = self.get("a.txt")
        new_tag = response.getheader("ETag")
        self.assertEqual(data, b"other\n")
        self.assertNotEqual(new_tag, old_tag)
        self.assertEqual(response.getheader("Last-Modified"), modified)
        # A resumed download names what it has: only a match gets a part.
        for validator, status, body in [(old_tag, 200, b"other\n"), (new_tag, 206, b"he"),
                                        ("W/" + new_tag, 200, b"other\n"), (modified, 206, b"he"),
                                        ("Thu, 01 Jan 1970 00:00:00 GMT", 200, b"other\n")]:
            response, data = self.get("a.txt", {"Range": "bytes=2-3", "If-Range": validator})
            self.assertEqual((response.status, data), (status, body), validator)

    def test_a_file_written_over_while_it_is_sent_ends_short_and_unmixed(self):
        new = self.encrypted(self.NEW)
        reader = socket.socket()
        reader.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        reader.settimeout(120)
        reader.connect((self.served.host, self.served.port))
        reader.sendall(b"GET /" + self.served.token.encode() + b"/large.bin HTTP/1.1\r\nHost: " +
                       self.served.authority.encode() + b"\r\n\r\n")
        answer = b""
        while b"\r\n\r\n" not in answer or len(answer) < 65536:
            answer += reader.recv(65536)
        # Written over in place, as a synchronizer that does not rename does.
        with open(self.served.source / "large.bin.2crypt", "r+b") as encrypted:
            encrypted.write(new)
        while True:
            chunk = reader.recv(1 << 20)
            if not chunk:
                break
            answer += chunk
        reader.close()
        head, _, body = answer.partition(b"\r\n\r\n")
        self.assertTrue(head.startswith(b"HTTP/1.1 200 "), head[:60])
        self.assertLess(len(body), len(self.OLD))
        self.assertEqual(body, self.OLD[:len(body)])
        self.assertIn("changed while it was sent", self.served.wait_for_error_output("changed", 60))


class ServeCommandTest(unittest.TestCase):
    """The command around the server: the pass phrase judged first, addresses, and stopping."""

    def test_wrong_pass_phrase_serves_nothing(self):
        served = ServedTree(OSTREL)
        try:
            env = dict(os.environ, WRONG="not the pass phrase")
            run = subprocess.run([OSTREL, "serve", "--passphrase-env", "WRONG", str(served.source)],
                                 env=env, capture_output=True, timeout=120)
            self.assertEqual(run.returncode, 3, run.stderr)
            self.assertEqual(run.stdout, b"")
            self.assertIn(b"nothing was served", run.stderr)
            for address in ["0.0.0.0:0", "localhost:0", "127.0.0.1"]:
                run = subprocess.run([OSTREL, "serve", "--listen", address, "--passphrase-env", "P",
                                      str(served.source)], env=served.environment(),
                                     capture_output=True, timeout=120)
                self.assertEqual(run.returncode, 2, address)
        finally:
            self.assertEqual(served.stop(), 0)

    def test_ctrl_c_stops_it_with_clients_connected(self):
        served = ServedTree(OSTREL)
        idle = socket.create_connection((served.host, served.port))
        busy = socket.create_connection((served.host, served.port))
        try:
            # One client mid-request, one that opened a connection and says nothing.
            busy.sendall(b"GET /" + served.token.encode() + b"/sub/big.bin HTTP/1.1\r\nHost: " +
                         served.authority.encode() + b"\r\n\r\n")
            self.assertTrue(busy.recv(12).startswith(b"HTTP/1.1 200"))
            served.process.send_signal(signal.SIGINT)
            self.assertEqual(served.process.wait(timeout=120), 0)
        finally:
            idle.close()
            busy.close()
            served.stop()


class ServeOpenTest(unittest.TestCase):
    """--open through the real xdg-open, which takes the browser from BROWSER on a desktop it does
    not know: here a script that writes down the address it was given."""

    @staticmethod
    def desktop(browser):
        # No display: xdg-open must not reach for a real browser of this machine.
        env = {"XDG_CURRENT_DESKTOP": "X-Generic", "BROWSER": browser, "DISPLAY": "",
               "WAYLAND_DISPLAY": ""}
        return env

    def test_opens_the_printed_address_in_the_browser(self):
        with tempfile.TemporaryDirectory() as folder:
            record = os.path.join(folder, "address")
            browser = os.path.join(folder, "browser")
            with open(browser, "w") as script:
                script.write('#!/bin/sh\nprintf %%s "$1" > "%s.part" && mv "%s.part" "%s"\n' %
                             (record, record, record))
            os.chmod(browser, stat.S_IRWXU)
            served = ServedTree(OSTREL, ["--open"], extra_env=self.desktop(browser))
            try:
                deadline = time.monotonic() + 60
                while not os.path.exists(record) and time.monotonic() < deadline:
                    time.sleep(0.05)
                with open(record) as recorded:
                    address = recorded.read()
                self.assertEqual(address, served.url)
                parts = urllib.parse.urlsplit(address)
                connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=60)
                connection.request("GET", parts.path)
                response = connection.getresponse()
                page = response.read()
                connection.close()
                self.assertEqual(response.status, 200)
                self.assertIn("text/html", response.getheader("Content-Type"))
                self.assertIn(b"a.txt", page)
            finally:
                self.assertEqual(served.stop(), 0, served.stderr)
            self.assertNotIn("warning", served.stderr)

    def test_a_browser_that_does_not_start_leaves_a_warning_and_the_server_serving(self):
        # The opener missing altogether, and an opener that finds no browser that works.
        for name, env, reason in [
                ("no opener", {"PATH": "/nonexistent"}, "cannot start xdg-open"),
                ("no browser", self.desktop("false"), "found no browser")]:
            with self.subTest(name):
                served = ServedTree(OSTREL, ["--open"], damaged=False, extra_env=env)
                try:
                    errors = served.wait_for_error_output(reason)
                    self.assertIn("warning: the browser was not opened: ", errors)
                    self.assertIn(reason, errors)
                    connection = http.client.HTTPConnection(served.host, served.port, timeout=60)
                    connection.request("GET", "/%s/a.txt" % served.token)
                    response = connection.getresponse()
                    self.assertEqual((response.status, response.read()), (200, TREE["a.txt"]))
                    connection.close()
                finally:
                    self.assertEqual(served.stop(), 0, served.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
