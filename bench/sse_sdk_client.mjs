// The vendor's npm SDK streaming one chat completion from a local server: the
// whole process's CPU time (all its threads, user and kernel) from the request
// to the last delta, and the deltas it saw. Prints one JSON line.
// Usage: node sse_sdk_client.mjs BASE_URL EXPECTED_DELTAS
import OpenAI from 'openai';

const [baseURL, expectedText] = process.argv.slice(2);
const expected = Number(expectedText);
const client = new OpenAI({ baseURL, apiKey: 'k', maxRetries: 0 });

async function once() {
    let deltas = 0;
    const stream = await client.chat.completions.create({
        model: 'gpt-4o',
        messages: [{ role: 'user', content: 'hi' }],
        stream: true,
    });
    for await (const chunk of stream) {
        if (chunk.choices[0]?.delta?.content) ++deltas;
    }
    return deltas;
}

// A first stream warms the JIT and the connection, as the engine's first stream does.
await once();
const cpu0 = process.cpuUsage();
const deltas = await once();
const cpu = process.cpuUsage(cpu0);
console.log(JSON.stringify({ deltas, cpuNs: (cpu.user + cpu.system) * 1000, ok: deltas === expected }));
