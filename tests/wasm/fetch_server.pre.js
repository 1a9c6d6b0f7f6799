// A real HTTP server on 127.0.0.1 in the test's own node process (BrowserFetchNodeTest.cpp),
// listening before main runs; the wasm's fetch reaches it while the program waits.
var FurtifServer = {
  port: 0,
  closedPort: 0,
  bigBytesSent: 0,
  slowAnswers: [],
};

Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function furtifStartServer() {
  var http = require('http');
  var net = require('net');
  var answer = function(response, status, headers) {
    response.writeHead(status, Object.assign({ 'Content-Type': 'text/plain' }, headers || {}));
    response.end(String(status));
  };
  var routes = [
    [/^\/status\/(\d+)$/, function(m, q, r) { answer(r, +m[1]); }],
    [/^\/hop\/(\d+)\/(\d+)$/, function(m, q, r) {
      var left = +m[1];
      answer(r, 302, { Location: left > 1 ? '/hop/' + (left - 1) + '/' + m[2] : '/status/' + m[2] });
    }],
    [/^\/moved$/, function(m, q, r) { answer(r, 301, { Location: '/status/200' }); }],
    [/^\/loop$/, function(m, q, r) { answer(r, 302, { Location: '/loop' }); }],
    [/^\/to-ftp$/, function(m, q, r) { answer(r, 302, { Location: 'ftp://127.0.0.1/' }); }],
    [/^\/to-data$/, function(m, q, r) { answer(r, 302, { Location: 'data:text/plain,200' }); }],
    [/^\/slow$/, function(m, q, r) {
      var timer = setTimeout(function() { answer(r, 200); }, 7000);
      FurtifServer.slowAnswers.push(timer);
      r.on('close', function() { clearTimeout(timer); });
    }],
    // 100 MB that nobody should read: the client stops at the headers.
    [/^\/big$/, function(m, q, r) {
      r.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': String(100 * 1024 * 1024) });
      var chunk = Buffer.alloc(64 * 1024, 98);
      var send = function() {
        while (FurtifServer.bigBytesSent < 100 * 1024 * 1024) {
          FurtifServer.bigBytesSent += chunk.length;
          if (!r.write(chunk)) return r.once('drain', send);
        }
        r.end();
      };
      r.on('close', function() { FurtifServer.bigBytesSent = Math.min(FurtifServer.bigBytesSent, 100 * 1024 * 1024); });
      send();
    }],
  ];
  var server = http.createServer(function(request, response) {
    for (var i = 0; i < routes.length; ++i) {
      var match = routes[i][0].exec(request.url);
      if (match) return routes[i][1](match, request, response);
    }
    answer(response, 404);
  });
  addRunDependency('furtif-test-server');
  // A port that was just free and is closed again: nobody listens there.
  var probe = net.createServer();
  probe.listen(0, '127.0.0.1', function() {
    FurtifServer.closedPort = probe.address().port;
    probe.close(function() {
      server.listen(0, '127.0.0.1', function() {
        FurtifServer.port = server.address().port;
        // The server must not keep node alive once the program is done.
        server.unref();
        removeRunDependency('furtif-test-server');
      });
    });
  });
});
