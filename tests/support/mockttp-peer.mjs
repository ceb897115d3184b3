// A real HTTPS + HTTP/2 peer for the HTTP client's tests, on mockttp (pinned in
// package.json). Started by tests/support/MockttpPeer.{h,cpp}:
//
//     node tests/support/mockttp-peer.mjs <ca-pem-output-path>
//
// Generates a throw-away CA, writes its certificate (PEM) to the given path,
// listens on a free port over TLS with HTTP/2 preferred (HTTP/1.1 for clients
// that do not offer h2), prints one JSON line {"port": N} and serves until
// stdin closes or it is signalled. Routes:
//
//   GET  /hello        200 "hello from mockttp", headers x-peer: mockttp, x-multi: a, b
//   GET  /sse          200 text/event-stream, 5 events "data: {"n":i}\n\n", 30 ms apart
//   POST /echo         200 JSON {httpVersion, method, bodyLength, contentType, header: <x-echo>}
//   GET  /status/<n>   status n, empty body
//   GET  /bytes/<n>    200 with n bytes, byte i = i % 251
//   GET  /redirect/<n>?to=<url>  status n with Location: <url>
//   POST /early        200 text/event-stream "data: early\n\n", sent at once: the
//                      response ends while the request body may still be coming
//   POST /form         a multipart/form-data body read by busboy (a real form
//                      parser): 200 JSON {"text": the JSON text of {fields: {name:
//                      value}, files: [{field, filename, mimeType, size, head}]}}
//                      (head: the file's first 16 bytes as latin1); 400 with the
//                      parser's message when it refuses the body
//
// Replayed replies, for clients whose path the test does not choose in full
// (an API base URL with an endpoint path joined to it):
//
//   PUT  /__reply/<name>       stores the request body as the reply of <name>; header
//                              x-status (default 200), x-content-type (default
//                              text/event-stream), x-delay-ms between the pieces
//                              (default 10). 204.
//   POST /replay/<name>/<...>  answers once with that reply, streamed in pieces that
//                              end after each blank line (one server-sent event each)
//   GET  /__seen/<name>        JSON of the requests the replay saw: [{httpVersion,
//                              method, path, headers, body}]
//
// TLS in front of a plain-HTTP test server on this machine:
//
//   ANY  /loopback/<port>/<path>  forwarded to http://127.0.0.1:<port>/<path> (query
//                              kept) with the method, the Authorization header and the
//                              body; its status, content type and body come back

import * as fs from 'node:fs';
import { Readable } from 'node:stream';
import busboy from 'busboy';
import * as mockttp from 'mockttp';

const caPath = process.argv[2];
if (!caPath) {
    console.error('usage: mockttp-peer.mjs <ca-pem-output-path>');
    process.exit(2);
}

const ca = await mockttp.generateCACertificate({ commonName: 'Velmora test CA' });
fs.writeFileSync(caPath, ca.cert);

const server = mockttp.getLocal({ https: { key: ca.key, cert: ca.cert }, http2: true });
await server.start(0); // a port the kernel picks: no race between parallel tests

await server.forGet('/hello').always().thenReply(200, 'hello from mockttp', {
    'content-type': 'text/plain',
    'x-peer': 'mockttp',
    'x-multi': ['a', 'b'],
});

// A stream is read once, so every /sse request gets a rule (and a stream) of its own.
async function* events(count, delayMs) {
    for (let i = 0; i < count; ++i) {
        if (i > 0)
            await new Promise((resolve) => setTimeout(resolve, delayMs));
        yield Buffer.from(`data: {"n":${i}}\n\n`);
    }
}
for (let i = 0; i < 16; ++i) {
    await server.forGet('/sse').once().thenStream(200, Readable.from(events(5, 30)), {
        'content-type': 'text/event-stream',
        'cache-control': 'no-cache',
    });
}

for (let i = 0; i < 16; ++i) {
    await server.forPost('/early').once().thenStream(200, Readable.from([Buffer.from('data: early\n\n')]), {
        'content-type': 'text/event-stream',
    });
}

await server.forPost('/echo').always().thenCallback((request) => ({
    statusCode: 200,
    json: {
        httpVersion: request.httpVersion,
        method: request.method,
        bodyLength: request.body.buffer.length,
        contentType: request.headers['content-type'] ?? null,
        header: request.headers['x-echo'] ?? null,
    },
}));

function parseForm(headers, buffer) {
    return new Promise((resolve, reject) => {
        const fields = {};
        const files = [];
        let parser;
        try {
            parser = busboy({ headers });
        } catch (error) {
            reject(error);
            return;
        }
        parser.on('field', (name, value) => { fields[name] = value; });
        parser.on('file', (field, stream, info) => {
            const pieces = [];
            stream.on('data', (piece) => pieces.push(piece));
            stream.on('end', () => {
                const data = Buffer.concat(pieces);
                files.push({ field, filename: info.filename, mimeType: info.mimeType, size: data.length,
                             head: data.subarray(0, 16).toString('latin1') });
            });
        });
        parser.on('error', reject);
        parser.on('close', () => resolve({ fields, files }));
        parser.end(buffer);
    });
}

await server.forPost('/form').always().thenCallback(async (request) => {
    try {
        const form = await parseForm(request.headers, request.body.buffer);
        return { statusCode: 200, json: { text: JSON.stringify(form) } };
    } catch (error) {
        return { statusCode: 400, json: { error: { message: String(error.message ?? error) } } };
    }
});

await server.forGet(/^\/status\/\d+$/).always().thenCallback((request) => ({
    statusCode: Number(new URL(request.url).pathname.split('/')[2]),
}));

await server.forGet(/^\/redirect\/\d+$/).always().thenCallback((request) => {
    const url = new URL(request.url);
    return { statusCode: Number(url.pathname.split('/')[2]), headers: { location: url.searchParams.get('to') } };
});

const replays = new Map(); // name -> the endpoint of its replay rule

function piecesOf(text) {
    const pieces = text.split(/(?<=\r?\n\r?\n)/);
    return pieces.filter((piece) => piece.length > 0);
}

async function* paced(pieces, delayMs) {
    for (let i = 0; i < pieces.length; ++i) {
        if (i > 0 && delayMs > 0)
            await new Promise((resolve) => setTimeout(resolve, delayMs));
        yield Buffer.from(pieces[i]);
    }
}

await server.forPut(/^\/__reply\/[^/]+$/).always().thenCallback(async (request) => {
    const name = new URL(request.url).pathname.split('/')[2];
    const status = Number(request.headers['x-status'] ?? 200);
    const contentType = request.headers['x-content-type'] ?? 'text/event-stream';
    const delayMs = Number(request.headers['x-delay-ms'] ?? 10);
    const body = request.body.buffer.toString('utf8');
    const endpoint = await server.forPost(new RegExp(`^/replay/${name}/`)).once()
        .thenStream(status, Readable.from(paced(piecesOf(body), delayMs)), { 'content-type': contentType });
    replays.set(name, endpoint);
    return { statusCode: 204 };
});

await server.forGet(/^\/__seen\/[^/]+$/).always().thenCallback(async (request) => {
    const endpoint = replays.get(new URL(request.url).pathname.split('/')[2]);
    const seen = endpoint ? await endpoint.getSeenRequests() : [];
    return {
        statusCode: 200,
        json: seen.map((r) => ({
            httpVersion: r.httpVersion,
            method: r.method,
            path: new URL(r.url).pathname,
            headers: r.headers,
            body: r.body.buffer.toString('utf8'),
        })),
    };
});

await server.forGet(/^\/bytes\/\d+$/).always().thenCallback((request) => {
    const n = Number(new URL(request.url).pathname.split('/')[2]);
    const body = Buffer.allocUnsafe(n);
    for (let i = 0; i < n; ++i)
        body[i] = i % 251;
    return { statusCode: 200, headers: { 'content-type': 'application/octet-stream' }, rawBody: body };
});

const loopbackPath = /^\/loopback\/(\d+)(\/.*)$/;
async function forwardToLoopback(request) {
    const url = new URL(request.url);
    const [, port, rest] = url.pathname.match(loopbackPath);
    const headers = {};
    if (request.headers.authorization !== undefined)
        headers.authorization = request.headers.authorization;
    const body = request.body.buffer.length > 0 ? request.body.buffer : undefined;
    const answer = await fetch(`http://127.0.0.1:${port}${rest}${url.search}`, { method: request.method, headers, body });
    const reply = Buffer.from(await answer.arrayBuffer());
    const replyHeaders = {};
    if (answer.headers.get('content-type'))
        replyHeaders['content-type'] = answer.headers.get('content-type');
    return { statusCode: answer.status, headers: replyHeaders, rawBody: reply };
}
for (const method of ['forGet', 'forPost', 'forDelete', 'forPut'])
    await server[method](loopbackPath).always().thenCallback(forwardToLoopback);

console.log(JSON.stringify({ port: server.port }));

const stop = async () => {
    await server.stop().catch(() => {});
    process.exit(0);
};
process.stdin.on('end', stop);
process.stdin.on('close', stop);
process.stdin.resume();
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
