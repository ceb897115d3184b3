// A small MCP server over standard input and output, with misbehaviours for
// the client's failure tests. Mode (first argument):
//   normal     answers initialize, tools/list (two pages), tools/call
//   flood      writes 1 MB to standard error before answering anything
//   silent     reads everything, answers nothing
//   malformed  precedes every answer with a line that is not JSON; answers
//              tools/call with a message that has neither result nor error
//   no-call    never answers tools/call
//   exit3      exits with status 3 as soon as initialize arrives
//   bad-utf8   answers tools/call with text holding bytes that are not UTF-8
//   surrogate  answers tools/call with text holding a lone surrogate escape
//   deep-N     answers tools/call with content nested N levels deep
//   huge       answers tools/call with one line of 65 MB
// Tools of the normal mode besides echo, mixed, fails and env: "slow" answers
// after 300 ms, "batched" answers in a batch (a JSON array), "pings-first"
// sends a ping request with the call's own id and answers once the client
// has answered it.
import { createInterface } from 'node:readline';

const mode = process.argv[2] ?? 'normal';
if (mode === 'flood') process.stderr.write('x'.repeat(1024 * 1024) + '\n');

const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');
const tools = [
  { name: 'echo', description: 'Echoes', inputSchema: { type: 'object', properties: { z: { type: 'string' }, a: { type: 'number' } } } },
  { name: 'mixed', inputSchema: { type: 'object' } },
  { name: 'fails', description: 'Always an error result', inputSchema: { type: 'object' } },
  { name: 'env', description: 'A variable of the environment', inputSchema: { type: 'object' } },
];

// Calls of the tool "pings-first" that wait for the client's answer to the
// ping sent with their own id, by that id.
const waitingForPong = new Map();

createInterface({ input: process.stdin }).on('line', (line) => {
  const message = JSON.parse(line);
  if (mode === 'silent' || message.id === undefined) return;
  if (message.method === undefined) {
    // The client's answer to our ping: the call that sent it answers now.
    const call = waitingForPong.get(message.id);
    waitingForPong.delete(message.id);
    if (call) call(message.result !== undefined);
    return;
  }
  if (mode === 'exit3') process.exit(3);
  if (mode === 'malformed') process.stdout.write('this is not json\n');
  const answer = (result) => send({ jsonrpc: '2.0', id: message.id, result });
  switch (message.method) {
    case 'initialize':
      return answer({ protocolVersion: message.params.protocolVersion, capabilities: { tools: {} }, serverInfo: { name: 'fake', version: '1' } });
    case 'tools/list':
      if (message.params?.cursor === 'page2') return answer({ tools: tools.slice(2) });
      return answer({ tools: tools.slice(0, 2), nextCursor: 'page2' });
    case 'tools/call': {
      if (mode === 'no-call') return;
      if (mode === 'malformed') return send({ jsonrpc: '2.0', id: message.id });
      const head = `{"jsonrpc":"2.0","id":${message.id},"result":{"content":`;
      if (mode === 'bad-utf8')
        return process.stdout.write(Buffer.concat([Buffer.from(`${head}[{"type":"text","text":"a`), Buffer.from([0xff, 0xfe]), Buffer.from('"}]}}\n')]));
      if (mode === 'surrogate') return process.stdout.write(`${head}[{"type":"text","text":"a\\ud800b"}]}}\n`);
      if (mode === 'huge') return process.stdout.write(`${head}[{"type":"text","text":"${'x'.repeat(65 * 1024 * 1024)}"}]}}\n`);
      if (mode.startsWith('deep-')) {
        const depth = Number(mode.slice(5));
        return process.stdout.write(`${head}${'['.repeat(depth)}${']'.repeat(depth)}}}\n`);
      }
      const args = message.params.arguments;
      switch (message.params.name) {
        case 'echo':
          return answer({ content: [{ type: 'text', text: JSON.stringify(args) }] });
        case 'mixed':
          return answer({ content: [{ type: 'text', text: 'one' }, { type: 'image', data: 'AAAA', mimeType: 'image/png' }, { type: 'text', text: 'two' }] });
        case 'fails':
          return answer({ content: [{ type: 'text', text: 'it broke' }], isError: true });
        case 'env':
          return answer({ content: [{ type: 'text', text: String(process.env[args.name] ?? '<unset>') }] });
        case 'slow':
          return setTimeout(() => answer({ content: [{ type: 'text', text: 'late' }] }), 300);
        case 'batched':
          return process.stdout.write(JSON.stringify([{ jsonrpc: '2.0', id: message.id, result: { content: [{ type: 'text', text: 'in a batch' }] } }]) + '\n');
        case 'pings-first':
          // A request of the server's, with the call's id and that id last, as an answer has it.
          waitingForPong.set(message.id, (ponged) => answer({ content: [{ type: 'text', text: ponged ? 'after the pong' : 'no pong' }] }));
          return process.stdout.write(`{"method":"ping","jsonrpc":"2.0","id":${message.id}}\n`);
        default:
          return send({ jsonrpc: '2.0', id: message.id, error: { code: -32602, message: `Unknown tool: ${message.params.name}` } });
      }
    }
    default:
      return send({ jsonrpc: '2.0', id: message.id, error: { code: -32601, message: 'Method not found' } });
  }
});
