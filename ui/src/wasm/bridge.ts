// The mechanics of calling engine.wasm: one instance of the module, the imports it asks for
// (the few WASI functions the C library links and the two local-calendar questions, answered
// by Date), and texts copied into its memory. Results come back as text: JSON written exactly as JSON.stringify would write it, or an
// error text.

type WasmFunction = (...args: number[]) => number;

/** What engine.wasm exports (wasm/*_exports.cpp). */
interface Exports {
  memory: WebAssembly.Memory;
  _initialize: WasmFunction;
  tw_alloc: WasmFunction;
  tw_free: WasmFunction;
  tw_output_ptr: WasmFunction;
  tw_output_len: WasmFunction;
  tw_built_in_models: WasmFunction;
  tw_coach_config: WasmFunction;
  tw_analysis_key: WasmFunction;
  tw_reprice_summaries: WasmFunction;
  tw_is_valid_published_model_list: WasmFunction;
  tw_coach_rules: WasmFunction;
  tw_history_report: WasmFunction;
  tw_history_figures: WasmFunction;
  tw_warm_up: WasmFunction;
  tw_grade_text: WasmFunction;
  tw_export_sessions: WasmFunction;
  tw_usage_report: WasmFunction;
  tw_waste_cost_usd: WasmFunction;
  tw_live_report: WasmFunction;
}

/** The exports that produce a text: all but memory management. */
export type TextExport = Exclude<
  keyof Exports,
  'memory' | '_initialize' | 'tw_alloc' | 'tw_free' | 'tw_output_ptr' | 'tw_output_len'
>;

// The status every text-producing export returns.
const OK = 0;

const WASI_ERRNO_BADF = 8;
const WASI_ERRNO_NOSYS = 52;

/** Answers of the local-calendar seam (engine/local_calendar_zone.h) from Date. */
function calendarImports(): Record<string, WasmFunction> {
  const finiteOrZero = (x: number): number => (Number.isFinite(x) ? x : 0);
  return {
    // Local time minus UTC at an instant, in ms (east of UTC is positive).
    tw_local_offset_ms: (utcMs) => finiteOrZero(-new Date(utcMs).getTimezoneOffset() * 60_000),
    // The instant of a local wall-clock time. setFullYear keeps years 0..99 literal, which the
    // Date constructor would move to the 1900s; out-of-range fields carry over as in Date.
    tw_local_wall_to_epoch_ms: (year, month, day, hour, minute, second, ms) => {
      const date = new Date(2000, 0, 1);
      date.setFullYear(year, month - 1, day);
      date.setHours(hour, minute, second, ms);
      return finiteOrZero(date.getTime());
    },
  };
}

/**
 * The WASI functions the module imports: the C library links a few for its (unused) output
 * streams. Writes are swallowed; everything else reports "not supported".
 */
function wasiImports(module: WebAssembly.Module, memory: () => WebAssembly.Memory): Record<string, WasmFunction> {
  const imports: Record<string, WasmFunction> = {};
  for (const entry of WebAssembly.Module.imports(module)) {
    if (entry.module !== 'wasi_snapshot_preview1' || entry.kind !== 'function') continue;
    imports[entry.name] = () => WASI_ERRNO_NOSYS;
  }
  imports.fd_write = (_fd, iovs, iovsLen, nwritten) => {
    const view = new DataView(memory().buffer);
    let total = 0;
    for (let i = 0; i < iovsLen; i++) total += view.getUint32(iovs + i * 8 + 4, true);
    view.setUint32(nwritten, total, true);
    return 0;
  };
  imports.fd_close = () => WASI_ERRNO_BADF;
  imports.fd_seek = () => WASI_ERRNO_BADF;
  imports.proc_exit = (code) => {
    throw new Error(`engine.wasm exited with status ${code}`);
  };
  return imports;
}

/**
 * One instance of the module and the mechanics of calling it. A call that traps (for example
 * when memory runs out) leaves the instance unusable, so the bridge starts a fresh one for
 * the next call.
 */
export class Bridge {
  private exports!: Exports;
  private generationCounter = 0;
  private readonly encoder = new TextEncoder();
  private readonly decoder = new TextDecoder();

  constructor(private readonly module: WebAssembly.Module) {
    this.start();
  }

  /** Counts the instances started: one more after each call that trapped. */
  get generation(): number {
    return this.generationCounter;
  }

  /**
   * Calls an export that takes any leading numbers, then a (pointer, length in bytes) pair for
   * each input, a text or packed numbers, and leaves a result text; returns that text or
   * throws its error text.
   */
  callText(name: TextExport, leading: readonly number[], inputs: readonly (string | Float64Array)[]): string {
    return this.withInputs(inputs, (exports, pairs) => {
      const status = exports[name](...leading, ...pairs);
      const text = this.output(exports);
      if (status !== OK) throw new Error(text);
      return text;
    });
  }

  /** callText with records passed and returned as JSON. */
  callJson<T>(name: TextExport, leading: readonly number[], records: readonly unknown[]): T {
    const inputs = records.map((record) => JSON.stringify(record));
    return JSON.parse(this.callText(name, leading, inputs)) as T;
  }

  /** Bytes of module memory in use (memory only grows), for benchmarks and diagnostics. */
  memoryBytes(): number {
    return this.run((exports) => exports.memory.buffer.byteLength);
  }

  /** Runs fn against the exports, restarting the instance when it traps. */
  private run<T>(fn: (exports: Exports) => T): T {
    try {
      return fn(this.exports);
    } catch (error) {
      if (error instanceof WebAssembly.RuntimeError) this.start();
      throw error;
    }
  }

  /** Copies each input into module memory for one call, passing it as (pointer, length). */
  private withInputs<T>(inputs: readonly (string | Float64Array)[], call: (exports: Exports, pairs: number[]) => T): T {
    return this.run((exports) => {
      const pairs: number[] = [];
      try {
        for (const input of inputs) {
          const bytes =
            typeof input === 'string' ? this.encoder.encode(input) : new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
          const ptr = exports.tw_alloc(Math.max(bytes.length, 1));
          if (ptr === 0) throw new Error('engine.wasm is out of memory');
          pairs.push(ptr, bytes.length);
          new Uint8Array(exports.memory.buffer, ptr, bytes.length).set(bytes);
        }
        return call(exports, pairs);
      } finally {
        for (let i = 0; i < pairs.length; i += 2) exports.tw_free(pairs[i]);
      }
    });
  }

  private start(): void {
    let memory: WebAssembly.Memory | undefined;
    const instance = new WebAssembly.Instance(this.module, {
      env: calendarImports(),
      wasi_snapshot_preview1: wasiImports(this.module, () => {
        if (memory === undefined) throw new Error('engine.wasm memory is not ready');
        return memory;
      }),
    });
    this.exports = instance.exports as unknown as Exports;
    memory = this.exports.memory;
    this.exports._initialize();
    this.generationCounter++;
  }

  private output(exports: Exports): string {
    const ptr = exports.tw_output_ptr();
    const len = exports.tw_output_len();
    return this.decoder.decode(new Uint8Array(exports.memory.buffer, ptr, len));
  }
}
