// The AMPL driver program's main sequence, keyword table and result table.
//
// Process-wide state: the options set of the run, the file names and the
// flags of the keyword and option tables, the log and status files.
#include "driver.h"

#include <cstring>

#include "ampl_reader.h"
#include "conversion.h"
#include "tolmir_mcp.h"
#include "tolmir_options.h"
#include "tolmir_output.h"

#include "asl.h"
#include "getstub.h"

#ifndef TOLMIR_PLATFORM
#define TOLMIR_PLATFORM "unknown"
#endif

namespace {

Options *options = nullptr;
char *optionsFileName = nullptr;
char *logFileName = nullptr;
char *statusFileName = nullptr;
FILE *logFile = nullptr;
FILE *statusFile = nullptr;
int listFunctions = 0, quitNow = 0, timeEvaluations = 0;

// Banner name: the version text cut to 15 characters.
char bannerName[16];

const DriverResult Driver_Results[] = {
    {"Solution found", TERMINATION_SOLVED, 0},
    {"Not enough progress", TERMINATION_NO_PROGRESS, 510},
    {"Major iteration limit", TERMINATION_MAJOR_ITERATION_LIMIT, 400},
    {"Cumulative iteration limit", TERMINATION_CUMULATIVE_ITERATION_LIMIT, 401},
    {"Time limit", TERMINATION_TIME_LIMIT, 402},
    {"User interrupt", TERMINATION_USER_INTERRUPT, 403},
    {"Inconsistent bounds", TERMINATION_INCONSISTENT_BOUNDS, 200},
    {"Domain error", TERMINATION_DOMAIN_ERROR, 503},
    {"Infeasible", TERMINATION_INFEASIBLE, 201},
    {"Solver error", TERMINATION_SOLVER_ERROR, 501},
};

// optfile: stores the name with ASL's C_val and reads the file at once, so
// that files and keywords take effect in the order they are given.
char *Driver_Optfile(Option_Info *oi, keyword *kw, char *value) {
  char *rest = C_val(oi, kw, value);
  if (optionsFileName != nullptr) Options_Read(options, optionsFileName);
  return rest;
}

// Every keyword outside the table: "name value" to the options set.  A name
// that no option holds is ignored; ASL is always told it was taken.
fint Driver_Keyword(char *text, fint length) {
  char line[1024];
  const size_t n = length < 0 ? 0 : static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length)
                                                                               : sizeof line - 1;
  std::memcpy(line, text, n);
  line[n] = '\0';
  Options_Set(options, line);
  return 0;
}

char debugDescription[] =
    "debug level (default 0): sum of\n                1 = show initial z and bounds\n"
    "                2 = show z and f(z)\n                4 = show z and J = f'(z)\n"
    "                8 = show sparsity of J";
char sideineqDescription[] =
    "handling of side inequalities:\n                0 = no warning\n                1 = warn (default)\n"
    "                2 = quit, permitting AMPL loops to test solve_result\n"
    "                3 = quit, terminating AMPL loops and scripts\n"
    "                4 = do not make Jacobian nonsingular (avoid nonuniqueness)\n"
    "                5 = warn and do not make Jacobian nonsingular";
char sqwarnDescription[] =
    "whether to warn of nonsquare systems:\n                0 = no\n                1 = yes (default)\n"
    "                2 = quit, permitting AMPL loops to test solve_result\n"
    "                3 = quit, terminating AMPL loops and scripts";
char wantsolDescription[] =
    "solution report without -AMPL: sum of\n\t\t1 ==> write .sol file\n\t\t2 ==> print primal variable values\n"
    "\t\t4 ==> print dual variable values\n\t\t8 ==> do not print solution message";

// The driver's keywords, in alphabetical order (ASL searches them by halves).
keyword keywds[] = {
    KW(const_cast<char *>("debug"), I_val, &Driver_Settings.debug, debugDescription),
    KW(const_cast<char *>("logfile"), C_val, &logFileName, const_cast<char *>("name of log file")),
    KW(const_cast<char *>("maxfwd"), IA_val, voffset_of(ASL, p.maxfwd_),
       const_cast<char *>("max vars in fwd AD of common exprs (default 5)")),
    KW(const_cast<char *>("optfile"), Driver_Optfile, &optionsFileName, const_cast<char *>("name of options file")),
    KW(const_cast<char *>("sideineq"), I_val, &Driver_Settings.sideineq, sideineqDescription),
    KW(const_cast<char *>("sqwarn"), I_val, &Driver_Settings.sqwarn, sqwarnDescription),
    KW(const_cast<char *>("statusfile"), C_val, &statusFileName, const_cast<char *>("name of status file")),
    KW(const_cast<char *>("version"), Ver_val, nullptr, const_cast<char *>("report version")),
    KW(const_cast<char *>("wantsol"), WS_val, nullptr, wantsolDescription),
};

keyword flags[] = {
    KW(const_cast<char *>("f"), IK1_val, &listFunctions, const_cast<char *>("list available user-defined functions")),
    KW(const_cast<char *>("q"), IK1_val, &quitNow, const_cast<char *>("quit now")),
    KW(const_cast<char *>("t"), IK1_val, &timeEvaluations, const_cast<char *>("time function evaluations")),
};

// The option-information record; members not set by SetUpOptionInfo
// stay zero (no usage text, no file-equality function, no driver date).
Option_Info Oinfo;

void SetUpOptionInfo(char *version) {
  Oinfo.sname = const_cast<char *>("tolmir");
  Oinfo.bsname = bannerName;
  Oinfo.opname = const_cast<char *>("tolmir_options");
  Oinfo.keywds = keywds;
  Oinfo.n_keywds = static_cast<int>(sizeof keywds / sizeof keywds[0]);
  Oinfo.flags = ASL_OI_want_funcadd | ASL_OI_keep_underscores;
  Oinfo.version = version;
  Oinfo.kwf = Driver_Keyword;
  Oinfo.options = flags;
  Oinfo.n_options = static_cast<int>(sizeof flags / sizeof flags[0]);
}

bool IsDriverKeyword(const std::string &name) {
  for (const keyword &k : keywds)
    if (name == k.name) return true;
  return false;
}

// Closes the log file, then the status file, when they were opened.
void CloseFiles() {
  if (logFile != nullptr) {
    Output_SetLog(nullptr);
    fclose(logFile);
    logFile = nullptr;
  }
  if (statusFile != nullptr) {
    Output_SetStatus(nullptr);
    fclose(statusFile);
    statusFile = nullptr;
  }
}

// Ends the run before the solve with an exit code: the options set
// destroyed, the files closed.
[[noreturn]] void Quit(int code) {
  Options_Destroy(options);
  options = nullptr;
  CloseFiles();
  exit(code);
  std::abort();  // not reached: ASL's exit ends the process
}

// Creates a log or status file; on failure the message and exit code 2.
FILE *OpenOutput(const char *keyword, const char *name) {
  FILE *file = fopen(name, "w");
  if (file == nullptr) {
    fprintf(Stderr, "Cannot open %s file \"%s\".\n", keyword, name);
    Quit(2);
  }
  return file;
}

// Writes stub.sol with the message and no point, after a report that ends
// the run with a solve_result of its own.
void WriteReportSolution(int solveResult, char *message) {
  ASL *asl = cur_ASL;
  solve_result_num = solveResult;
  write_sol(message, nullptr, nullptr, &Oinfo);
}

}  // namespace

std::vector<std::string> Driver_JoinBlankAssignments(const std::vector<std::string> &elements) {
  // Tokens with the element each came from.
  std::vector<std::vector<std::string>> tokens(elements.size());
  for (size_t e = 0; e < elements.size(); e++) {
    const std::string &text = elements[e];
    size_t at = 0;
    while (at < text.size()) {
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) at++;
      size_t end = at;
      while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') end++;
      if (end > at) tokens[e].push_back(text.substr(at, end - at));
      at = end;
    }
  }
  auto joinable = [](const std::string &t) {
    return t.find('=') == std::string::npos && t[0] != '-' && !IsDriverKeyword(t);
  };
  // The token after (e, t), in this element or a later one: false at the end.
  auto next = [&tokens](size_t e, size_t t, size_t *ne, size_t *nt) {
    *ne = e;
    *nt = t + 1;
    while (*ne < tokens.size() && *nt >= tokens[*ne].size()) {
      (*ne)++;
      *nt = 0;
    }
    return *ne < tokens.size();
  };
  size_t skipE = tokens.size(), skipT = 0;  // the value of a driver keyword
  for (size_t e = 0; e < tokens.size(); e++) {
    for (size_t t = 0; t < tokens[e].size(); t++) {
      if (e == skipE && t == skipT) continue;
      std::string &name = tokens[e][t];
      size_t ve, vt;
      if (IsDriverKeyword(name)) {
        // A keyword of the driver in the blank form: its value is no name.
        if (name != "version" && next(e, t, &ve, &vt) && joinable(tokens[ve][vt])) {
          skipE = ve;
          skipT = vt;
        }
        continue;
      }
      if (!joinable(name) || !next(e, t, &ve, &vt)) continue;
      const std::string &value = tokens[ve][vt];
      if (!joinable(value)) continue;
      name += "=" + value;
      tokens[ve].erase(tokens[ve].begin() + static_cast<long>(vt));
    }
  }
  std::vector<std::string> out;
  for (const std::vector<std::string> &list : tokens) {
    std::string text;
    for (const std::string &t : list) text += (text.empty() ? "" : " ") + t;
    if (!text.empty()) out.push_back(text);
  }
  return out;
}

int Driver_SolutionMessage(char *buf, const char *banner, TerminationCode code, const Information *info) {
  int solveResult = 500;
  char *p = buf + Sprintf(buf, "%s: ", banner);
  const DriverResult *row = nullptr;
  for (const DriverResult &r : Driver_Results)
    if (r.code == code) {
      row = &r;
      break;
    }
  if (row != nullptr) {
    p += Sprintf(p, "%s", row->text);
    solveResult = row->solveResult;
  } else {
    p += Sprintf(p, "Unexpected return code %d", code);
  }
  p += Sprintf(p, ".\n%d iterations (%d for crash); %d pivots", info->majorIterations + info->crashIterations,
               info->crashIterations, info->minorIterations);
  Sprintf(p, ".\n%d function, %d gradient evaluations.", info->functionEvaluations, info->gradientEvaluations);
  return solveResult;
}

int Driver_Main(int argc, char **argv) {
  // 1-3. ASL's record, banner name, version text, start values.
  AmplReader_Create();
  ASL *asl = cur_ASL;
  std::strncpy(bannerName, Tolmir_Version(), sizeof bannerName - 1);
  bannerName[sizeof bannerName - 1] = '\0';
  static const char versionFormat[] = "AMPL/%s, driver 20210611 (%s)\n";
  char *version = static_cast<char *>(M1alloc(sizeof versionFormat + sizeof bannerName + sizeof TOLMIR_PLATFORM));
  Sprintf(version, versionFormat, bannerName, TOLMIR_PLATFORM);
  SetUpOptionInfo(version);

  // 4. The stub and the command-line flags.
  char **args = argv;
  char *stub = getstub(&args, &Oinfo);
  AmplReader_RestrictImports();
  if (listFunctions) show_funcs();
  if (listFunctions || quitNow) exit(0);
  if (stub == nullptr) usage_ASL(&Oinfo, 1);

  // 5. The header.
  AmplReader_OpenHeader(stub);

  // 6. The options set; an infinite AMPL bound is an infinite bound.
  options = Options_Create();
  Tolmir_AddOptions(options);
  Options_Default(options);
  Options_SetDouble(options, "infinity", Infinity);

  // 7. Keyword assignments: the environment variable, then the command
  // line, solver options of the blank form joined into one assignment.
  if (const char *env = getenv(Oinfo.opname)) {
    std::string joined;
    for (const std::string &e : Driver_JoinBlankAssignments({env})) joined += (joined.empty() ? "" : " ") + e;
    setenv(Oinfo.opname, joined.c_str(), 1);
  }
  std::vector<std::string> keywordArgs;
  for (char **a = args; *a != nullptr; a++) keywordArgs.push_back(*a);
  keywordArgs = Driver_JoinBlankAssignments(keywordArgs);
  char **joinedArgs = static_cast<char **>(M1alloc((keywordArgs.size() + 1) * sizeof(char *)));
  for (size_t k = 0; k < keywordArgs.size(); k++) {
    joinedArgs[k] = static_cast<char *>(M1alloc(keywordArgs[k].size() + 1));
    std::memcpy(joinedArgs[k], keywordArgs[k].c_str(), keywordArgs[k].size() + 1);
  }
  joinedArgs[keywordArgs.size()] = nullptr;
  keywordArgs.clear();
  keywordArgs.shrink_to_fit();
  if (getopts(joinedArgs, &Oinfo) != 0) Quit(2);
  AmplReader_RestrictImports();

  char message[1024];
  Information info;
  std::memset(&info, 0, sizeof info);
  const int sqwarn = Driver_Settings.sqwarn, sideineq = Driver_Settings.sideineq;

  // 8. Square test on the header's counts.
  const int rows = AmplReader_HeaderRows(), columns = AmplReader_HeaderColumns();
  Conversion_SetFill(rows, columns);
  if (rows != columns && (sqwarn & 3)) {
    Sprintf(message, "%s %s %d x %d.\n", bannerName, "requires a square system; this one is", rows, columns);
    if ((sqwarn & 2) && (sqwarn & 1)) {
      fprintf(Stderr, "%s", message);
      Quit(1);
    }
    if (sqwarn & 2) {
      WriteReportSolution(504, message);
      Options_Destroy(options);
      return 0;
    }
    Printf("%s", message);
  }

  // 9-10. Output streams and the option listing.
  Output_SetLog(stdout);
  if (statusFileName != nullptr) {
    statusFile = OpenOutput("statusfile", statusFileName);
    Output_SetStatus(statusFile);
  }
  if (logFileName != nullptr) {
    logFile = OpenOutput("logfile", logFileName);
    Output_SetLog(logFile);
  }
  Options_Display(options);

  // 11-12. The problem and its conversion.
  AmplReader_Read();
  Conversion_Classify();

  // 13. Side-inequality report.
  if ((sideineq & 3) && (FI.nvside > 0 || FI.nside > 0)) {
    const SideCounts c = Conversion_Counts();
    char *p = message;
    if (sideineq & 2) p += Sprintf(p, "%s: ", bannerName);
    Sprintf(p, "%d%s%d%s%d%s%d%s%d%s", c.total, " side inequalities:\n\t", c.simpleBounds, " simple bounds,\n\t",
            c.rangeBounds, " range bounds,\n\t", c.singleInequalities, " single inequality constraints, and\n\t",
            c.rangeConstraints, " range constraints.");
    if ((sideineq & 2) && (sideineq & 1)) {
      fprintf(Stderr, "%s\n", message);
      Quit(1);
    }
    if (sideineq & 2) {
      WriteReportSolution(505, message);
      Options_Destroy(options);
      CloseFiles();
      return 0;
    }
    Printf("%s\n", message);
    need_nl = 0;
  }

  // 14. Diagonal entries.
  Conversion_AddDiagonal(sideineq);

  // 15-17. The solve.
  info.outputMode = OUTPUT_ALL;
  info.basisStart = 1;
  info.pointStart = 1;
  MCP *mcp = MCP_Create(FI.n, FI.nnz);
  MCP_Jacobian_Structure_Constant(mcp, 1);
  MCP_Jacobian_Data_Contiguous(mcp, 1);
  MCP_SetInterface(mcp, Conversion_Interface());
  MCP_SetPresolveInterface(mcp, Conversion_PresolveInterface());
  const TerminationCode code = Tolmir_Solve(mcp, &info);

  // 18-21. The message, stub.sol with the point the solve kept.
  solve_result_num = Driver_SolutionMessage(message, bannerName, code, &info);
  write_sol(message, MCP_GetX(mcp), nullptr, &Oinfo);
  MCP_Destroy(mcp);

  // 22.
  Options_Destroy(options);
  options = nullptr;
  CloseFiles();
  return 0;
}
